/*
 * Opens and parses a document, then passes each command's bytes to the printer and the rebuilt
 * answer body back to the document, in index order, before asking for the result. One text buffer
 * serves all the calls, so each text is copied out before the next call overwrites it.
 */
#include "tests/support/dapi_runner.hpp"

#include <memory>

#include <fmt/format.h>

namespace testsupport {

namespace {
// The buffer sizes the declarative operation passes.
constexpr std::uint32_t kTextBuffer = 2048;
constexpr std::uint32_t kCommandBuffer = 65535;

// Lets unique_ptr close the document on each way out of runDocument, the early return included.
struct DocumentCloser {
    void operator()(orvanta::dapi::document* doc) const { orvanta::dapi::dapi_fr_doc_close(doc); }
};
}  // namespace

std::vector<std::uint8_t> answerBody(const orvanta::ProtocolRiderCommand::Fields& answer) {
    if (answer.result < 0 || answer.result > 0xFF) return {};
    std::vector<std::uint8_t> body;
    const std::uint16_t code = answer.commandCode();
    // The code takes two bytes, high one first, only when it exceeds 0xFF: 0xFF01 with result 0
    // starts the body FF 01 00, and 0x10 starts it 10 00.
    if (code > 0xFF) body.push_back(static_cast<std::uint8_t>(code >> 8));
    body.push_back(static_cast<std::uint8_t>(code));
    body.push_back(static_cast<std::uint8_t>(answer.result));
    body.insert(body.end(), answer.data.begin(), answer.data.end());
    return body;
}

DapiRun runDocument(orvanta::NativeFiscalPrinter& printer, orvanta::dapi::api_context* context,
                    const std::string& path, const std::string& input) {
    using namespace orvanta::dapi;
    DapiRun run;
    std::unique_ptr<document, DocumentCloser> doc(dapi_fr_doc_open(context, path.c_str(), input.c_str()));
    run.opened = doc != nullptr;
    if (!doc) return run;

    std::string text(kTextBuffer, '\0');
    std::uint32_t length = 0;
    std::uint32_t count = 0;
    run.parseCode = dapi_fr_doc_parse(doc.get(), &count, text.data(), kTextBuffer, &length);
    run.parseText = run.parseCode == 0 ? "" : text.substr(0, length);
    for (std::uint32_t index = 0; run.parseCode == 0 && index < count; ++index) {
        std::vector<std::uint8_t> command(kCommandBuffer);
        std::uint32_t commandLength = 0;
        if (dapi_fr_doc_command_output(doc.get(), index, command.data(), kCommandBuffer, &commandLength) != 0) break;
        const auto answer = printer.protocolRider(command.data(), commandLength);
        const auto body = answerBody(answer);
        // A rebuilt body has at least two bytes, so empty can only mean a result outside 0 to 255.
        // Returning here leaves resultCode at -1 and the record empty.
        if (body.empty()) {
            run.linkFailure = fmt::format("command {} of the document: result {}", index, answer.result);
            return run;
        }
        const std::int32_t code = dapi_fr_doc_command_input(doc.get(), index, body.data(),
                                                            static_cast<std::uint32_t>(body.size()), text.data(),
                                                            kTextBuffer, &length);
        run.inputCodes.push_back(code);
        run.inputTexts.push_back(text.substr(0, length));
        if (code != 0) break;
    }
    // Also reached after a failed parse or a loop broken off, so resultCode is then the library's
    // own answer for that document.
    run.resultCode = dapi_fr_doc_result(doc.get(), text.data(), kTextBuffer, &length);
    if (run.resultCode == 0) run.record = text.substr(0, length);
    return run;
}

}  // namespace testsupport
