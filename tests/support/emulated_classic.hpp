#pragma once
// The classic model over an in-process register emulator: an implementation object whose
// device object talks to the emulator over TCP or a pseudo-terminal, in either framing, and
// a recorder of the change and touch callbacks. Header only; a test using it links
// orvanta_impl and orvanta_emulator.
//
//     orvanta::test::EmulatedClassic classic(emu::Framing::V2);
//     const int result = classic.impl().runOperation("Beep", [&] {
//         classic.impl().updateOperatorNumber(classic.impl().device->nativePrinter()->beep());
//     });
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
    explicit EmulatedClassic(emu::Framing framing = emu::Framing::V1, Port port = Port::Tcp,
                             const std::string& id = "emulated")
        : register_(framing, port), impl_(std::make_unique<classic_interface::Impl>(id)) {
        connect();
    }

    // A new device object over the emulator, connected: the one a connection to the
    // emulator's URI makes.
    void connect() {
        impl_->device = register_.makeDevice();
        ASSERT_EQ(impl_->device->nativePrinter()->connect().result, 0) << register_.uri();
    }

    classic_interface::Impl& impl() { return *impl_; }
    // One operation of the object inside the envelope, as the interface runs it; its result.
    int run(const char* name, void (classic_interface::Impl::*operation)()) {
        return impl_->runOperation(name, [&] { (impl_.get()->*operation)(); });
    }
    EmulatedDevice& device() { return register_; }
    emu::Emulator& emulator() { return register_.emulator(); }
    void control(const std::string& line) { register_.control(line); }

private:
    EmulatedDevice register_;
    std::unique_ptr<classic_interface::Impl> impl_;
};

}  // namespace orvanta::test
