#include "classic/operation_member.hpp"

#include "classic/method_trace.hpp"
#include "device/protocol/range_checks.hpp"

namespace classic_members {
namespace {

// One body type for every member, so the envelope is compiled twice, not four hundred times.
struct ImplBody {
    classic_interface::Impl& impl;
    Body body;
    void operator()() const { (impl.*body)(); }
};

}  // namespace

int run(classic_interface::Impl& impl, const char* name, Body body) noexcept {
    return impl.runOperation<OperationTrace>(name, ImplBody{impl, body});
}

int runNotSupported(classic_interface::Impl& impl, const char* name) noexcept {
    return impl.runOperation<OperationTrace>(name, orvanta::throwNotSupported);
}

}  // namespace classic_members
