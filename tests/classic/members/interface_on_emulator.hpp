#pragma once
// A classic_interface whose device object talks to an in-process register emulator, connected
// as Connect leaves it: the passwords of the classic model handed over, reconnecting off.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/support/emulated_device.hpp"
#include "tests/support/interface_access.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {

class InterfaceOnEmulator {
public:
    explicit InterfaceOnEmulator(emu::Framing framing = emu::Framing::V2, Port port = Port::Tcp,
                                 const std::string& name = "members")
        : register_(framing, port), object_(std::make_unique<classic_interface>(name)), logger_("ci_" + name) {
        auto& impl = this->impl();
        impl.device = register_.makeDevice();
        impl.device->setPassword(impl.Password.get());
        impl.device->setSysAdminPassword(impl.SysAdminPassword.get());
        impl.device->setReconnectPort(impl.ReconnectPort.get());
        EXPECT_EQ(impl.device->nativePrinter()->connect().result, 0) << register_.uri();
        impl.Connected.set(true);
    }

    classic_interface& object() { return *object_; }
    classic_interface::Impl& impl() { return testsupport::implOf(*object_); }
    EmulatedDevice& device() { return register_; }
    void destroy() { object_.reset(); }

    // What the object logged on its own logger.
    std::vector<testsupport::LoggedLine> lines() const {
        std::vector<testsupport::LoggedLine> found;
        for (auto& line : testsupport::LogLines::lines())
            if (line.logger == logger_) found.push_back(line);
        return found;
    }

private:
    EmulatedDevice register_;
    std::unique_ptr<classic_interface> object_;
    std::string logger_;
};

}  // namespace orvanta::test
