// The shift documents on their own: what their input may hold, the exact bytes of their
// commands, and the day result they end with.
#include <gtest/gtest.h>

#include <string_view>

#include <boost/json.hpp>

#include "dapi/result_codes.hpp"
#include "tests/dapi/documents/open_document.hpp"
#include "tests/support/case_name.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::dapi::test {
namespace {

// Runs the shift-opening and shift-closing documents with no register behind them. The two
// parameterised suites pass each input through parseDay and compare the commands or the failure
// text with a table of expected values. The expected bytes come from command and nameWrite, so a
// row reads as an optional name write followed by the shift command. The DayResult tests go
// further and feed answers to an OpenDocument until its final record can be read. Documents here
// are built with kConfig, and its password has to agree with kPassword.
constexpr const char* kOpenPath = "/api/v2.0/service/day/open";
constexpr const char* kClosePath = "/api/v2.0/service/day/close";
// Every command carries the administrator password: 1234 is D2 04 00 00.
constexpr const char* kConfig = R"({"admin_password": 1234})";
// The low byte goes first: 1234 is 0x04D2. Change it together with kConfig, or each expected
// command differs right after its code.
const Bytes kPassword{0xD2, 0x04, 0x00, 0x00};

// The layout is code, password, data, so command(0xE0) gives E0 D2 04 00 00. The code is one byte
// wide; a code such as 0xFF01 does not fit.
Bytes command(std::uint8_t code, const Bytes& data = {}) {
    Bytes bytes{code};
    bytes.insert(bytes.end(), kPassword.begin(), kPassword.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// 0x1E into table 2, row 30, field 2 with exactly these bytes.
Bytes nameWrite(const std::string& cp1251) {
    // The row takes two bytes, low byte first, so 1E 00 is row 30. The name follows with neither
    // length nor terminator; only the command's length tells its size.
    Bytes data{0x02, 0x1E, 0x00, 0x02};
    data.insert(data.end(), cp1251.begin(), cp1251.end());
    return command(0x1E, data);
}

ParsedDocument parseDay(const char* path, const std::string& input) { return parseDocument(path, input, kConfig); }

struct BytesRow {
    const char* what;
    const char* path;
    // A std::string, because some rows join their input from pieces at run time.
    std::string input;
    std::vector<Bytes> commands;
};

class DayCommands : public testing::TestWithParam<BytesRow> {};

TEST_P(DayCommands, AreExactlyTheseBytes) {
    const auto parsed = parseDay(GetParam().path, GetParam().input);
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    // The whole list is compared, so an extra, missing or reordered command fails as surely as a
    // wrong byte.
    EXPECT_EQ(parsed.commands, GetParam().commands);
}

// The first Cyrillic name is expected as literal bytes, which checks the conversion independently
// of the converter: six letters, twelve bytes in UTF-8, become six bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DayCommands,
    testing::Values(
        BytesRow{"opening without a cashier", kOpenPath, "{}", {command(0xE0)}},
        BytesRow{"closing without a cashier", kClosePath, "{}", {command(0x41)}},
        BytesRow{"opening with a Cyrillic cashier", kOpenPath, R"({"cashier": "Иванов"})",
                 {nameWrite("\xC8\xE2\xE0\xED\xEE\xE2"), command(0xE0)}},
        BytesRow{"closing with a Cyrillic cashier", kClosePath, R"({"cashier": "Петрова А.", "__meta__": {}})",
                 {nameWrite(ventrix::utf8ToCp1251("Петрова А.")), command(0x41)}},
        // U+2713 has no Windows-1251 byte.
        BytesRow{"a character the code page lacks", kOpenPath, R"({"cashier": "Ivan \u2713 Jr"})",
                 {nameWrite("Ivan ? Jr"), command(0xE0)}},
        // Longer than the register's field of 21 bytes: the register is to refuse it.
        BytesRow{"a name longer than the field", kOpenPath, R"({"cashier": ")" + std::string(30, 'N') + R"("})",
                 {nameWrite(std::string(30, 'N')), command(0xE0)}},
        BytesRow{"an empty name leaves the stored one", kClosePath, R"({"cashier": ""})", {command(0x41)}},
        BytesRow{"members no rule names", kOpenPath, R"({"operator": 7, "__meta__": {"save_tlv": true}})",
                 {command(0xE0)}}),
    [](const auto& info) { return testsupport::caseName(info.param.what); });

// No column for the code: each row must fail with build_failed, on both paths.
struct FailureRow {
    const char* what;
    std::string input;
    std::string description;
};

class DayFailures : public testing::TestWithParam<FailureRow> {};

TEST_P(DayFailures, FailTheDocumentWithTheReadersMessage) {
    for (const char* path : {kOpenPath, kClosePath}) {
        const auto parsed = parseDay(path, GetParam().input);
        EXPECT_EQ(parsed.code, dapi_result::build_failed) << path;
        EXPECT_EQ(parsed.description, GetParam().description) << path;
    }
}

// Message 10 with the member's name filled in, taken in the current language so that the rows do
// not depend on which one is set.
const std::string kInvalidCashier = formatMessage(10, currentLanguage(), "cashier");

// A null cashier is not an absent one: it fails, while {} passes. A name of 30 bytes is still
// built above and left to the register, but one of 256 already fails in the document.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DayFailures,
    testing::Values(FailureRow{"an array", "[1]", "value is not an object"},
                    FailureRow{"a text", R"("Иванов")", "value is not an object"},
                    FailureRow{"a number as cashier", R"({"cashier": 5})", "value is not a string"},
                    FailureRow{"null as cashier", R"({"cashier": null})", "value is not a string"},
                    FailureRow{"meta not an object", R"({"__meta__": [true]})", "value is not an object"},
                    FailureRow{"save_tlv not a bool", R"({"__meta__": {"save_tlv": "yes"}})", "value is not boolean"},
                    // A four-byte character: the converter refuses the whole name.
                    FailureRow{"a name the converter refuses", R"({"cashier": "Ivan \ud83d\ude00"})", kInvalidCashier},
                    FailureRow{"a name no table write carries", R"({"cashier": ")" + std::string(256, 'N') + R"("})",
                               kInvalidCashier}),
    [](const auto& info) { return testsupport::caseName(info.param.what); });

TEST(DayResult, KeepsItsStartingValuesAfterEveryAnswer) {
    for (const char* path : {kOpenPath, kClosePath}) {
        OpenDocument d(path, R"({"cashier": "Иванов"})", kConfig);
        // Compared as string_view, so the characters decide and not the pointers.
        const std::uint8_t shiftCode = std::string_view(path) == kOpenPath ? 0xE0 : 0x41;
        ASSERT_TRUE(d.answerAll({answerOf(0x1E, 0), answerOf(shiftCode, 0, {30})})) << path;
        ASSERT_EQ(d.result(), 0);
        const auto record = boost::json::parse(d.text);
        EXPECT_EQ(record.at("status"), "done");
        // Compared as text, so the order of the members counts as well as their values. The
        // operator number 30 from the answer must not show up here.
        EXPECT_EQ(boost::json::serialize(record.at("result")),
                  R"({"number":0,"fp":"","datetime":"","tlv":null,"day_number":0})");
    }
}

TEST(DayResult, ARefusedShiftCommandFailsTheDocumentWithEight) {
    OpenDocument d(kOpenPath, "{}", kConfig);
    ASSERT_EQ(d.parse(), 0);
    EXPECT_EQ(d.input(0, answerOf(0xE0, 0x16)), dapi_result::command_failed);
    // Only the beginning is fixed, up to the colon; the register's error text follows it. 0x16 is
    // printed in decimal, as 22.
    EXPECT_TRUE(d.text.starts_with(R"({"code":8,"description":"Command 0xe0 execution failed with error 22:)")) << d.text;
    // Reading the record succeeds although the document failed; the failure is in its status.
    ASSERT_EQ(d.result(), 0);
    const auto record = boost::json::parse(d.text);
    EXPECT_EQ(record.at("status"), "error");
    EXPECT_TRUE(record.at("result").is_null());
}

}  // namespace
}  // namespace orvanta::dapi::test
