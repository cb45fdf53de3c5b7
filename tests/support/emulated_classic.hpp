#pragma once
// The classic model over an in-process register emulator: an implementation object connected
// by its own Connect to the emulator over TCP or a pseudo-terminal, in either framing, and a
// recorder of the change and touch callbacks. Header only; a test using it links
// orvanta_impl and orvanta_emulator.
//
//     orvanta::test::EmulatedClassic classic(emu::Framing::V2);
//     const int result = classic.impl().runOperation("Beep", [&] {
//         classic.impl().updateOperatorNumber(classic.impl().device->nativePrinter()->beep());
//     });
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classic/impl/impl.hpp"
#include "tests/support/emulated_device.hpp"

namespace orvanta::test {

// Every change and touch notification of one implementation object, in order.
class CallbackRecorder {
public:
    enum class Kind { Changed, Touched };
    struct Entry {
        Kind kind;
        std::string name;
        bool operator==(const Entry&) const = default;
    };

    // Replaces the object's two callbacks by this recorder's (which must outlive them).
    void attach(classic_interface::Impl& impl) {
        impl.setPropertyChangedCallback([this](const std::string& name) { entries_.push_back({Kind::Changed, name}); });
        impl.setPropertyTouchedCallback([this](const std::string& name) { entries_.push_back({Kind::Touched, name}); });
    }

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> names(Kind kind) const {
        std::vector<std::string> found;
        for (const auto& e : entries_)
            if (e.kind == kind) found.push_back(e.name);
        return found;
    }
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

class EmulatedClassic {
public:
    // Changes the emulated register before the object connects to it.
    using Prepare = std::function<void(emu::RegisterState&)>;

    // The register answers the error-text command 0x6B and says so (model flag 36), so that
    // the connected object goes on asking it for its own text of a failure.
    static void answersErrorTexts(emu::RegisterState& state) { state.model.flags |= kErrorTextFlag; }

    explicit EmulatedClassic(emu::Framing framing = emu::Framing::V1, Port port = Port::Tcp,
                             const std::string& id = "emulated", const Prepare& prepare = answersErrorTexts)
        : register_(framing, port), port_(port), id_(id), impl_(std::make_unique<classic_interface::Impl>(id)) {
        if (prepare) register_.emulator().model().with([&](emu::RegisterState& state) { prepare(state); });
        impl_->Set_Password(impl_->Get_SysAdminPassword());
        connect();
    }

    // Destroys the implementation object, as the end of its interface does; `remake` then makes
    // a new one, connected like the first.
    void destroy() { impl_.reset(); }
    void remake() {
        impl_ = std::make_unique<classic_interface::Impl>(id_);
        impl_->Set_Password(impl_->Get_SysAdminPassword());
        connect();
    }

    // Connects to the emulator's URI through Connect, again after a test changed the model:
    // the new device object reads it afresh. The object acts as the system administrator (the
    // operator's password set to the administrator's), as a fresh device object does. What
    // Connect sent (metrics, status, model parameters) is left out of device().requests(),
    // which reads the new connection and shows only what the test sends afterwards;
    // device().allRequests(journal()) shows everything.
    void connect() {
        if (port_ == Port::Tcp && connected_) ++connections_;
        connected_ = true;
        impl_->Set_ConnectionURI(register_.uri());
        ASSERT_EQ(run("Connect", &classic_interface::Impl::Connect), 0)
            << register_.uri() << ": " << impl_->ResultCodeDescription.get();
        register_.startAt(journal());
    }

    // The journal index of the current connection: a pseudo-terminal has one journal for
    // all, each TCP connection its own.
    std::size_t journal() const { return port_ == Port::Pty ? 0 : connections_; }

    classic_interface::Impl& impl() { return *impl_; }
    // One operation of the object inside the envelope, as the interface runs it; its result.
    int run(const char* name, void (classic_interface::Impl::*operation)()) {
        return impl_->runOperation(name, [&] { (impl_.get()->*operation)(); });
    }
    EmulatedDevice& device() { return register_; }
    emu::Emulator& emulator() { return register_.emulator(); }
    void control(const std::string& line) { register_.control(line); }

private:
    static constexpr std::uint64_t kErrorTextFlag = 1ULL << 36;

    EmulatedDevice register_;
    Port port_;
    std::string id_;
    std::size_t connections_ = 0;
    bool connected_ = false;
    std::unique_ptr<classic_interface::Impl> impl_;
};

}  // namespace orvanta::test
