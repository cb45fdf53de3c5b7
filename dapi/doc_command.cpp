/*
 * Keeps one command's answer as JSON together with its result code and text. The first call of
 * input() decodes the bytes, and what it stores, whether the decoded answer or an error object, is
 * what later calls return and what resultText() reads its message from. Until then the code is 0.
 */
#include "dapi/doc_command.hpp"

#include <fmt/format.h>

#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::dapi {

namespace {
std::string resultCodeText(std::int64_t code) {
    return errorText(static_cast<std::int32_t>(code), currentLanguage());
}
}  // namespace

boost::json::object commandAnswerJson(const BaseResponse& answer) {
    return {{"code", static_cast<std::uint64_t>(answer.commandCode())},
            {"error", static_cast<std::int64_t>(answer.result)},
            {"message", resultCodeText(answer.result)}};
}

basic_doc_command::~basic_doc_command() = default;

const boost::json::value& basic_doc_command::input(const std::uint8_t* answer, std::uint32_t size) {
    // A decoding failure also stores an object, so the command counts as answered and a second,
    // correct answer cannot replace it.
    if (!hasAnswer()) {
        try {
            answer_ = decode(answer, size);
        } catch (const orvanta::Exception& e) {
            // The byte stream refuses an answer that ends early (-9) or a position past its
            // end (-11): the command failed with that code, never the caller's call.
            resultCode_ = e.code();
            answer_ = {{"code", commandCode_}, {"error", resultCode_}, {"message", e.what()}};
        }
    }
    return answer_;
}

// The width of four includes the "0x", so code 5 reads "command 0x05" and 0x41 reads "command
// 0x41".
std::string basic_doc_command::describe() const {
    return member_.empty() ? fmt::format("command {:#04x}", unsigned{commandCode_}) : member_;
}

// The stored message comes first because a decoding failure's own text exists nowhere else; the
// code's text serves a command without an answer.
std::string basic_doc_command::resultText() const {
    if (const auto* object = answer_.if_object()) {
        if (const auto* message = object->if_contains("message"); message && message->is_string()) {
            return std::string(message->get_string());
        }
    }
    return resultCodeText(resultCode_);
}

}  // namespace orvanta::dapi
