// The command wrappers alone: their bytes, their answer's JSON kept from the first answer, and
// the closing command's share of the check result.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "dapi/close_check.hpp"
#include "dapi/doc_command.hpp"
#include "tests/dapi/documents/open_document.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::dapi::test {
namespace {

using OpenShift = doc_command<TemplatePasswordCommand<0xE0, BaseOperatorNumberResponse>>;

TEST(DocCommand, SendsItsCommandAndKeepsTheFirstAnswer) {
    OpenShift command(30);
    EXPECT_EQ(command.commandCode(), 0xE0);
    EXPECT_EQ(command.output(), (Bytes{0xE0, 30, 0, 0, 0}));
    EXPECT_FALSE(command.hasAnswer());
    const Bytes answer = answerOf(0xE0, 0, {1});
    const auto json = command.input(answer.data(), static_cast<std::uint32_t>(answer.size()));
    // The code is a plain number in the JSON: 0xE0 is 224.
    EXPECT_EQ(json, (boost::json::object{{"code", 224}, {"error", 0}, {"message", errorText(0, currentLanguage())}}));
    EXPECT_TRUE(command.hasAnswer());
    EXPECT_EQ(command.resultCode(), 0);
    // The data byte after the result is decoded into the answer, though the JSON does not carry
    // it.
    EXPECT_EQ(command.answer().operatorNumber, 1);
    // An error this time, so a second decoding would show in both the JSON and the result code.
    const Bytes other = answerOf(0xE0, 0x10, {});
    EXPECT_EQ(command.input(other.data(), static_cast<std::uint32_t>(other.size())), json);
    EXPECT_EQ(command.resultCode(), 0);
}

TEST(DocCommand, ARegisterErrorIsItsResult) {
    OpenShift command(30);
    // No operator number follows the result byte. With a nonzero result the missing field must not
    // count as a short answer.
    const Bytes answer = answerOf(0xE0, 0x16);
    const auto json = command.input(answer.data(), static_cast<std::uint32_t>(answer.size()));
    EXPECT_EQ(command.resultCode(), 0x16);
    EXPECT_EQ(json.at("error"), 0x16);
    EXPECT_EQ(json.at("message"), errorText(0x16, currentLanguage()));
}

// The data of a closing answer, 13 bytes with the low byte first in each number: five for the
// change, four for the number, four for the sign. A change of 150 gives 96 00 00 00 00.
Bytes closingAnswer(std::uint64_t change, std::uint32_t number, std::uint32_t sign) {
    Bytes data;
    for (int i = 0; i < 5; ++i) data.push_back(static_cast<std::uint8_t>(change >> (8 * i)));
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(sign >> (8 * i)));
    return answerOf(0xFF45, 0, data);
}

TEST(CloseCheck, GivesChangeFiscalSignAndDocumentNumber) {
    fs_close_check closing(30, std::array<std::uint64_t, 16>{}, 0, std::array<std::uint64_t, 6>{}, 1, "");
    // 16909060 is 0x01020304, so the sign travels as 04 03 02 01, and the text encodes the bytes
    // in that order.
    const Bytes answer = closingAnswer(150, 77, 16909060);
    closing.input(answer.data(), static_cast<std::uint32_t>(answer.size()));
    check_result result;
    closing.fillCheckResult(result);
    // The change arrives in hundredths. 1.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(result.change, 1.5);
    EXPECT_EQ(result.fp, "BAMCAQ==");  // the bytes 04 03 02 01
    EXPECT_EQ(result.number, 77);
    EXPECT_EQ(result.datetime, "");
    EXPECT_FALSE(result.tlv);
    EXPECT_FALSE(result.rounding);
    const auto json = toJson(result);
    std::vector<std::string> keys;
    for (const auto& member : json) keys.emplace_back(member.key());
    // The keys are listed because comparing two JSON objects would ignore their order.
    EXPECT_EQ(keys, (std::vector<std::string>{"number", "fp", "datetime", "tlv", "rounding", "change"}));
}

struct SignRow {
    std::uint32_t sign;
    const char* text;
};

// Four bytes in base64 give six characters and two of padding. The signs 0xFB and 0xFFFFFFFF bring
// in + and /, which pins the standard alphabet.
TEST(CloseCheck, FiscalSignTextIsAlwaysEightCharacters) {
    for (const SignRow& row : {SignRow{0, "AAAAAA=="}, SignRow{0xFFFFFFFF, "/////w=="}, SignRow{0x01020304, "BAMCAQ=="},
                               SignRow{0x000000FB, "+wAAAA=="}}) {
        EXPECT_EQ(fiscalSignText(row.sign), row.text) << row.sign;
    }
}

TEST(DayResult, StartsEmpty) {
    // Compared as JSON values, so the order of the members plays no part here.
    EXPECT_EQ(boost::json::value(toJson(day_result{})),
              boost::json::parse(R"({"number":0,"fp":"","datetime":"","tlv":null,"day_number":0})"));
}

}  // namespace
}  // namespace orvanta::dapi::test
