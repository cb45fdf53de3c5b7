// The life of a document through the entry points: the states, the record, failing commands,
// the configuration and refused arguments.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>

#include "tests/dapi/documents/open_document.hpp"
#include "tests/support/case_name.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::dapi::test {
namespace {

// Takes documents through their states by the entry points, mostly by way of OpenDocument: parse,
// then output and input by index, then result. A call made in the wrong state or with a wrong
// index is refused and leaves the document as it was. A failed parse or command ends the document,
// and from then on only its record can be read. StatusAnswers gives good answers to the five
// commands of a status document, and the tests spoil an answer, an index or an argument from
// there.
const StatusAnswers kStatus{};

// Looked up in the current language, so the expectations built from it follow that setting.
std::string errorTextOf(std::int32_t code) { return errorText(code, currentLanguage()); }

TEST(DocumentStates, ParseTwiceGivesThreeTheSecondTime) {
    OpenDocument d;
    ASSERT_EQ(d.parse(), 0);
    EXPECT_EQ(d.count, 5u);
    // Code 3 stands for a call the document's state does not allow; here the commands already
    // exist.
    EXPECT_EQ(d.parse(), 3);
}

TEST(DocumentStates, OutputAndInputBeforeParseGiveThree) {
    OpenDocument d;
    EXPECT_EQ(d.output(0), 3);
    EXPECT_EQ(d.input(0, kStatus.bodies()[0]), 3);
}

TEST(DocumentStates, AnIndexEqualToTheCountGivesFour) {
    OpenDocument d;
    ASSERT_EQ(d.parse(), 0);
    // Indexes run from 0 to count - 1: with five commands, 5 is refused and 4 is the last good
    // one. The last check also shows that the refusals left the document parsed.
    EXPECT_EQ(d.output(d.count), 4);
    EXPECT_EQ(d.input(d.count, kStatus.bodies()[0]), 4);
    EXPECT_EQ(d.output(d.count - 1), 0);
}

TEST(DocumentStates, ASecondInputReturnsTheKeptJsonWithoutDecoding) {
    OpenDocument d;
    ASSERT_EQ(d.parse(), 0);
    ASSERT_EQ(d.input(0, kStatus.bodies()[0]), 0);
    const std::string first = d.text;
    // 65281 is 0xFF01, the code of the first status command.
    EXPECT_EQ(boost::json::parse(first),
              boost::json::parse(R"({"code":65281,"error":0,"message":")" + errorTextOf(0) + R"("})"));
    // A failing answer after a good one is ignored.
    EXPECT_EQ(d.input(0, answerOf(0xFF01, 0x7E)), 0);
    // A caller may therefore repeat an input call, for example after a buffer that was too small,
    // and still get the JSON of the answer first taken.
    EXPECT_EQ(d.text, first);
}

TEST(DocumentStates, ResultWaitsForEveryAnswer) {
    OpenDocument d;
    const auto answers = kStatus.bodies();
    ASSERT_EQ(d.parse(), 0);
    EXPECT_EQ(d.result(), 3);
    // Any order will do.
    for (std::uint32_t i : {4u, 0u, 2u, 1u}) ASSERT_EQ(d.input(i, answers[i]), 0);
    // Four answers of five are in. The gap is at index 3, below the highest index answered, so
    // having the last command's answer is not enough.
    EXPECT_EQ(d.result(), 3);
    ASSERT_EQ(d.input(3, answers[3]), 0);
    ASSERT_EQ(d.result(), 0);
    EXPECT_EQ(boost::json::parse(d.text).at("status"), "done");
    // Finished: commands are no longer handed out, and the record stays the same.
    const std::string record = d.text;
    EXPECT_EQ(d.output(0), 3);
    EXPECT_EQ(d.input(0, answers[0]), 3);
    // Reading the result is the one step that can be repeated on a finished document. The text is
    // compared whole, its time stamps included.
    ASSERT_EQ(d.result(), 0);
    EXPECT_EQ(d.text, record);
}

TEST(DocumentStates, ResultOnADocumentNeverParsedGivesThreeAndChangesNothing) {
    OpenDocument d;
    EXPECT_EQ(d.result(), 3);
    EXPECT_EQ(d.result(), 3);
    // The early result calls must neither finish nor fail the document, so parsing still works.
    EXPECT_EQ(d.parse(), 0);
    EXPECT_EQ(d.count, 5u);
}

TEST(DocumentStates, AnUnknownPathFailsParseWithOne) {
    OpenDocument d("/api/v2.0/service/nothing");
    // Opening succeeds with a path nobody knows; it is parse that reports it.
    ASSERT_NE(d.doc(), nullptr);
    EXPECT_EQ(d.parse(), 1);
    EXPECT_EQ(d.text, R"({"code":1,"description":"Нет такого пути в API"})");
    EXPECT_EQ(d.output(0), 3);
    // A failed document is finished, so the record is there without any answers, and it repeats
    // the error parse wrote.
    ASSERT_EQ(d.result(), 0);
    const auto record = boost::json::parse(d.text);
    EXPECT_EQ(record.at("status"), "error");
    EXPECT_EQ(record.at("error"), boost::json::parse(R"({"code":1,"description":"Нет такого пути в API"})"));
    EXPECT_TRUE(record.at("result").is_null());
}

TEST(DocumentStates, AStatusDocumentNeverReadsItsInput) {
    // The second and third texts are broken JSON, which would give 2 in a document that reads its
    // input, as the next test shows.
    for (const char* input : {"", "not json {", "[1,2"}) {
        OpenDocument d(kStatusPath, input);
        EXPECT_EQ(d.parse(), 0) << input;
    }
}

TEST(DocumentStates, InputThatIsNotJsonFailsParseWithTheLibrarysMessage) {
    OpenDocument d("/api/v2.0/operation/check", "{\"items\": [");
    // Boost.JSON is asked for its own error on the same text, so the expectation follows the
    // library's wording instead of a copy of it.
    boost::system::error_code expected;
    (void)boost::json::parse("{\"items\": [", expected);
    // Makes sure the text really is broken; otherwise the message of a success would be compared
    // below.
    ASSERT_TRUE(expected);
    EXPECT_EQ(d.parse(), 2);
    EXPECT_EQ(boost::json::parse(d.text),
              (boost::json::object{{"code", 2}, {"description", expected.message()}}));
}

TEST(DocumentStates, KindsNotCarriedOutFailWithNine) {
    OpenDocument d("/api/v2.0/service/registration",
                   R"({"type": "reg_report", "user_name": "U", "user_inn": "7700000000", "tax_systems": 1,
                       "rnm": "1", "cashier": "C", "ofd_inn": "7704211201"})");
    // Not the 1 of an unknown path: this path is known, but its kind is not carried out, and the
    // description stays empty.
    EXPECT_EQ(d.parse(), 9);
    EXPECT_EQ(d.text, R"({"code":9,"description":""})");
}

TEST(DocumentRecord, HoldsItsMembersInOrderWithTheCreationTimeTwice) {
    OpenDocument d;
    ASSERT_TRUE(d.answerAll(kStatus.bodies()));
    ASSERT_EQ(d.result(), 0);
    const auto record = boost::json::parse(d.text).as_object();
    std::vector<std::string> keys;
    for (const auto& member : record) keys.emplace_back(member.key());
    // The keys are taken in the order they stand in the text, so a reordered record fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"status", "error", "created", "modified", "input", "result"}));
    const std::string created(record.at("created").as_string());
    // Whole seconds only: a fraction or a time zone at the end would not match.
    EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << created;
    EXPECT_EQ(record.at("modified"), record.at("created"));
    EXPECT_TRUE(record.at("error").is_null());
    EXPECT_TRUE(record.at("input").is_null());
    EXPECT_TRUE(record.at("result").is_object());
}

// A command that fails: the document fails with 8, and only the record can be read.
struct FailureRow {
    std::string name;
    // Counted from 0. The commands before it get good answers first. It may be 3 at most, because
    // the test also reads the answer at index + 1 and there are five.
    std::uint32_t index;
    Bytes answer;
    std::string description;
};

// Lets GoogleTest print a row by its name instead of dumping its bytes.
void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

class FailedCommand : public testing::TestWithParam<FailureRow> {};

TEST_P(FailedCommand, FailsTheDocumentWithEight) {
    const FailureRow& row = GetParam();
    OpenDocument d;
    ASSERT_EQ(d.parse(), 0);
    const auto answers = kStatus.bodies();
    for (std::uint32_t i = 0; i < row.index; ++i) ASSERT_EQ(d.input(i, answers[i]), 0);
    ASSERT_EQ(d.input(row.index, row.answer), 8);
    const auto error = boost::json::object{{"code", 8}, {"description", row.description}};
    EXPECT_EQ(boost::json::parse(d.text), error);
    EXPECT_EQ(d.output(0), 3);
    // The next command has had no answer yet and is refused too: one failure ends the whole
    // document.
    EXPECT_EQ(d.input(row.index + 1, answers[row.index + 1]), 3);
    ASSERT_EQ(d.result(), 0);
    const auto record = boost::json::parse(d.text);
    EXPECT_EQ(record.at("status"), "error");
    EXPECT_EQ(record.at("error"), error);
    EXPECT_TRUE(record.at("result").is_null());
}

// Goes with error -9, an answer that ends before the fields to be read from it.
const std::string kShortText = "ByteStream logical data size < buffer for output";

// A nonzero result byte is reported as it is, 0x7E as 126; a wrong echoed code gives -11; an
// answer cut short gives -9. The text names the command that was sent, not the echo: FF 02 in
// reply to FF 01 is reported as 0xff01. A lone 39 does not pass for FF 39. The rows with a wrong
// code have a zero result and data behind it, so the code is what fails. A missing answer shares
// -11 but has message 16 as its text.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailedCommand,
    testing::Values(
        FailureRow{"NonZeroResultOfTheFourth", 3, answerOf(0xFF04, 0x7E),
                   "Command 0xff04 execution failed with error 126:" + errorTextOf(126)},
        FailureRow{"WrongEchoedCode", 0, answerOf(0xFF02, 0, Bytes(30, 0)),
                   "Command 0xff01 execution failed with error -11:" + errorTextOf(-11)},
        FailureRow{"WrongOneByteCode", 1, answerOf(0x39, 0, Bytes(13, 0)),
                   "Command 0xff39 execution failed with error -11:" + errorTextOf(-11)},
        FailureRow{"NoAnswerCame", 1, Bytes(std::begin(kNoAnswer), std::end(kNoAnswer)),
                   "Command 0xff39 execution failed with error -11:" + formatMessage(16, currentLanguage())},
        FailureRow{"NoResultByte", 0, Bytes{0xFF, 0x01}, "Command 0xff01 execution failed with error -9:" + kShortText},
        FailureRow{"EmptyAnswer", 2, Bytes{}, "Command 0xff68 execution failed with error -9:" + kShortText},
        FailureRow{"FieldsCutShort", 0, answerOf(0xFF01, 0, Bytes{3, 0, 0}),
                   "Command 0xff01 execution failed with error -9:" + kShortText}),
    [](const testing::TestParamInfo<FailureRow>& info) { return info.param.name; });

struct ConfigRow {
    // Null stands for a context made without any configuration.
    const char* config;
    std::int32_t admin;
    std::int32_t user;
    std::uint32_t table;
};

class Config : public testing::TestWithParam<ConfigRow> {};

TEST_P(Config, TakesOnlySigned64BitIntegersOfAnObject) {
    OpenDocument d(kStatusPath, "", GetParam().config);
    ASSERT_NE(d.context(), nullptr);
    EXPECT_EQ(d.context()->config.admin_password, GetParam().admin);
    EXPECT_EQ(d.context()->config.user_password, GetParam().user);
    EXPECT_EQ(d.context()->config.fs_table, GetParam().table);
}

// What does not qualify leaves the defaults 30, 1 and 18. 5.0 is a floating-point number and
// 18446744073709551615 is beyond the signed range, so both are passed over. 4294967297 is 2^32 +
// 1: it fits in 64 bits and is then cut to its low 32, which gives 1.
INSTANTIATE_TEST_SUITE_P(Texts, Config,
                         testing::Values(ConfigRow{nullptr, 30, 1, 18}, ConfigRow{"not json", 30, 1, 18},
                                         ConfigRow{"[1,2]", 30, 1, 18}, ConfigRow{R"({"fs_table":"7"})", 30, 1, 18},
                                         ConfigRow{R"({"admin_password":5})", 5, 1, 18},
                                         ConfigRow{R"({"admin_password":5.0})", 30, 1, 18},
                                         ConfigRow{R"({"admin_password":4294967297})", 1, 1, 18},
                                         ConfigRow{R"({"user_password":-2,"fs_table":3})", 30, -2, 3},
                                         ConfigRow{R"({"fs_table":18446744073709551615})", 30, 1, 18}),
                         [](const auto& info) { return testsupport::caseName(info.param.config ? info.param.config : "no config"); });

// A document with a command longer than the caller's frame is refused whole when it is
// built, naming the member; one exactly as long as the frame is built.
TEST(Config, TheLargestCommandRefusesALongerOneWhenTheDocumentIsBuilt) {
    const std::string check = R"({"operation_type": "in", "tax_system_type": 1, "cashier": ")" + std::string(300, 'c') +
                              R"(", "items": [{"name": "Milk", "price": 1, "quantity": 1}]})";
    // FF 0C, the password, the record's tag and length, 300 bytes.
    constexpr std::uint32_t kCashierCommand = 2 + 4 + 4 + 300;
    // The cashier's command needs 310 bytes, so this frame is one byte too short.
    OpenDocument refused("/api/v2.0/operation/check", check.c_str(), R"({"largest_command":309})");
    EXPECT_EQ(refused.parse(), 4096);
    // The message names the member, the length needed and the length allowed.
    const std::string description = formatMessage(17, currentLanguage(), "cashier", kCashierCommand, 309);
    EXPECT_EQ(boost::json::parse(refused.text), (boost::json::object{{"code", 4096}, {"description", description}}));
    // No command can be had, not even those that would fit the frame.
    EXPECT_EQ(refused.output(0), 3);

    // The limit is inclusive: 310 bytes fit a frame of 310.
    OpenDocument built("/api/v2.0/operation/check", check.c_str(), R"({"largest_command":310})");
    ASSERT_EQ(built.parse(), 0);
    // The cashier's record is the second command of the check, hence index 1.
    ASSERT_EQ(built.output(1), 0);
    EXPECT_EQ(built.text.size(), kCashierCommand);
}

TEST(Config, TheAdministratorPasswordGoesIntoEveryCommand) {
    OpenDocument d(kStatusPath, "", R"({"admin_password":1234})");
    ASSERT_EQ(d.parse(), 0);
    // One entry for each command of the status document, in order; the loop runs to the document's
    // count and indexes this list.
    const std::vector<std::string> expected{"\xFF\x01", "\xFF\x39", "\xFF\x68", "\xFF\x04", "\xFF\x03"};
    for (std::uint32_t i = 0; i < d.count; ++i) {
        ASSERT_EQ(d.output(i), 0);
        // The length 4 is spelled out because the password holds NUL bytes: built from the bare
        // literal, the string would end after D2 04.
        EXPECT_EQ(d.text, expected[i] + std::string("\xD2\x04\x00\x00", 4)) << i;
    }
}

TEST(Arguments, NullPointersAreRefusedWithThree) {
    OpenDocument d;
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    char buffer[16];
    const Bytes answer = kStatus.bodies()[0];
    // Had one of these four calls parsed the document, the parse with size 0 below would be the
    // second one and give 3.
    EXPECT_EQ(dapi_fr_doc_parse(nullptr, &count, buffer, sizeof buffer, &length), 3);
    EXPECT_EQ(dapi_fr_doc_parse(d.doc(), nullptr, buffer, sizeof buffer, &length), 3);
    EXPECT_EQ(dapi_fr_doc_parse(d.doc(), &count, buffer, sizeof buffer, nullptr), 3);
    EXPECT_EQ(dapi_fr_doc_parse(d.doc(), &count, nullptr, 8, &length), 3);
    // Still opened: a buffer of size 0 may be null.
    ASSERT_EQ(dapi_fr_doc_parse(d.doc(), &count, nullptr, 0, &length), 0);
    // The document is parsed from here on and index 0 is valid, so a refused output or input is
    // down to its argument and not to the state.
    EXPECT_EQ(dapi_fr_doc_command_output(nullptr, 0, buffer, sizeof buffer, &length), 3);
    EXPECT_EQ(dapi_fr_doc_command_output(d.doc(), 0, nullptr, 8, &length), 3);
    EXPECT_EQ(dapi_fr_doc_command_output(d.doc(), 0, buffer, sizeof buffer, nullptr), 3);
    EXPECT_EQ(dapi_fr_doc_command_input(nullptr, 0, answer.data(), 3, buffer, sizeof buffer, &length), 3);
    // A null answer is refused because its size is 3; with size 0 it is taken further down.
    EXPECT_EQ(dapi_fr_doc_command_input(d.doc(), 0, nullptr, 3, buffer, sizeof buffer, &length), 3);
    EXPECT_EQ(dapi_fr_doc_command_input(d.doc(), 0, answer.data(), 3, nullptr, 8, &length), 3);
    EXPECT_EQ(dapi_fr_doc_command_input(d.doc(), 0, answer.data(), 3, buffer, sizeof buffer, nullptr), 3);
    EXPECT_EQ(dapi_fr_doc_result(nullptr, buffer, sizeof buffer, &length), 3);
    EXPECT_EQ(dapi_fr_doc_result(d.doc(), nullptr, 8, &length), 3);
    EXPECT_EQ(dapi_fr_doc_result(d.doc(), buffer, sizeof buffer, nullptr), 3);
    // None of it touched the document: the first command still takes its answer.
    EXPECT_EQ(d.input(0, answer), 0);
    // A null answer of size 0 is an empty answer: too short.
    EXPECT_EQ(dapi_fr_doc_command_input(d.doc(), 1, nullptr, 0, buffer, 0, &length), 5);
    // The call before had no room for the error text and gave 5 in place of 8, but the document
    // had failed all the same. That is why the result is ready with three commands still
    // unanswered.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(boost::json::parse(d.text).at("status"), "error");
}

TEST(Arguments, OpenWithoutContextOrPathGivesNull) {
    api_context* context = dapi_fr_init(nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(dapi_fr_doc_open(nullptr, kStatusPath, ""), nullptr);
    EXPECT_EQ(dapi_fr_doc_open(context, nullptr, ""), nullptr);
    document* doc = dapi_fr_doc_open(context, "/api/v2.0/operation/check", nullptr);
    ASSERT_NE(doc, nullptr);
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    char buffer[256];
    // A null input does not stop the opening; it shows at parse, with the same code 2 as text that
    // is not JSON.
    EXPECT_EQ(dapi_fr_doc_parse(doc, &count, buffer, sizeof buffer, &length), 2);
    dapi_fr_doc_close(doc);
    // Both release calls accept null, so a caller can pass on the null handle of a failed opening
    // without checking it.
    dapi_fr_doc_close(nullptr);
    dapi_fr_deinit(context);
    dapi_fr_deinit(nullptr);
}

}  // namespace
}  // namespace orvanta::dapi::test
