#pragma once
// An emulated register served in the framing given, over TCP or its pseudo-terminal, a command
// facade connected to it and a declarative-document context without configuration: where
// document tests carry their documents out (link orvanta_dapi_runner and orvanta_emulator).
#include <memory>
#include <string>

#include "dapi/api.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_options.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/dapi_runner.hpp"
#include "tools/io/io_layer.hpp"

namespace testsupport {

class DapiRegister {
public:
    explicit DapiRegister(orvanta::emulator::Framing framing, bool overPty = false) : emulator_([framing] {
        orvanta::emulator::EmulatorSettings settings;
        settings.framing = framing;
        return settings;
    }()) {
        const std::string uri = (overPty ? emulator_.openPty() : emulator_.listenTcp()).uri + "&timeout=2000";
        printer_ = std::make_unique<orvanta::NativeFiscalPrinter>(
            orvanta::getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri)), true);
    }
    ~DapiRegister() { orvanta::dapi::dapi_fr_deinit(context_); }
    DapiRegister(const DapiRegister&) = delete;
    DapiRegister& operator=(const DapiRegister&) = delete;

    orvanta::emulator::Emulator& emulator() { return emulator_; }
    DapiRun run(const std::string& path, const std::string& input) {
        return runDocument(*printer_, context_, path, input);
    }

private:
    orvanta::emulator::Emulator emulator_;
    std::unique_ptr<orvanta::NativeFiscalPrinter> printer_;
    orvanta::dapi::api_context* context_ = orvanta::dapi::dapi_fr_init(nullptr);
};

}  // namespace testsupport
