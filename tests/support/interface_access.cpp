#include "tests/support/interface_access.hpp"

#include <memory>

namespace testsupport {
namespace {

// An explicit instantiation may name a private member; the friend it defines hands it out.
// Instantiated once in the program, here.
template <std::unique_ptr<classic_interface::Impl> classic_interface::*Member>
struct ImplMember {
    friend std::unique_ptr<classic_interface::Impl>& implPointer(classic_interface& object) { return object.*Member; }
};

std::unique_ptr<classic_interface::Impl>& implPointer(classic_interface& object);
template struct ImplMember<&classic_interface::impl>;

}  // namespace

classic_interface::Impl& implOf(classic_interface& object) { return *implPointer(object); }

}  // namespace testsupport
