#pragma once
// Carries a declarative document out on a register through the command facade, the way the
// classic model's declarative operation does: open, parse, then for every command its bytes
// sent unchanged with NativeFiscalPrinter::protocolRider and the register's answer handed back,
// then the record. The run stops at the first call that does not answer 0.
//
//     auto run = testsupport::runDocument(printer, context, "/api/v2.0/service/status", "");
//     EXPECT_EQ(run.resultCode, 0);
//     auto record = boost::json::parse(run.record);
#include <cstdint>
#include <string>
#include <vector>

#include "dapi/api.hpp"
#include "device/protocol/native_fiscal_printer.hpp"

namespace testsupport {

struct DapiRun {
    bool opened = false;
    std::int32_t parseCode = -1;
    std::string parseText;               // what parse wrote (the error JSON of a failure)
    std::vector<std::int32_t> inputCodes;  // one per command answered
    std::vector<std::string> inputTexts;   // what each input wrote
    std::int32_t resultCode = -1;
    std::string record;                  // what result wrote
    // Set when the register's answer could not be handed back (no answer, another command's).
    std::string linkFailure;
};

// The answer body as the framing delivered it (code, result byte, data), rebuilt from the
// rider's record; empty for a record without a register result (a negative one).
std::vector<std::uint8_t> answerBody(const orvanta::ProtocolRiderCommand::Fields& answer);

DapiRun runDocument(orvanta::NativeFiscalPrinter& printer, orvanta::dapi::api_context* context,
                    const std::string& path, const std::string& input);

}  // namespace testsupport
