/*
 * Checks the texts that formatMessage builds from a message number, a language and a varying list
 * of values. The tests go from well-formed calls in both languages, through unknown languages and
 * numbers, to values that do not suit the message, which must end in the driver's own exception.
 * The expected texts are written out in full, so a change of wording in the driver has to be
 * repeated here.
 */
#include "texts/message_formats.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace orvanta;

TEST(FormatMessage, FillsEachMessageInBothLanguagesWithItsValueKinds) {
    // The text values come as a C string, a std::string and a literal, so that each way of passing
    // text is tried.
    const char* quantity = "Quantity";
    const std::string reason = "wrong depth";
    struct Case {
        std::string english;
        std::string russian;
        std::string expectedEnglish;
        std::string expectedRussian;
    };
    // All the messages are formatted while this array is built, so an exception from one of them
    // ends the test before the first comparison. Message 14 pads its second value to two digits
    // and takes its decimal mark from the language: 1 and 5 give "1.05" or "1,05". Its largest
    // case splits UINT64_MAX, 18446744073709551615, into 184467440737095516 and 15.
    const Case cases[] = {
        {formatMessage(4, kLanguageEnglish, std::int64_t{15000}), formatMessage(4, kLanguageRussian, std::int64_t{15000}),
         "Using default `15000`", "Используется параметр по-умолчанию `15000`"},
        {formatMessage(4, kLanguageEnglish, std::int64_t{-1}), formatMessage(4, kLanguageRussian, INT64_MIN),
         "Using default `-1`", "Используется параметр по-умолчанию `-9223372036854775808`"},
        {formatMessage(6, kLanguageEnglish, "???"), formatMessage(6, kLanguageRussian, "???"),
         "Empty/bad timeout value `???`", "Осутствует/некорректный таймаут `???`"},
        {formatMessage(9, kLanguageEnglish, std::uint32_t{1008}), formatMessage(9, kLanguageRussian, UINT32_MAX),
         "Unknown tag 1008", "Неизвестный тэг 4294967295"},
        {formatMessage(10, kLanguageEnglish, quantity), formatMessage(10, kLanguageRussian, std::string("Quantity")),
         "Invalid property Quantity", "Неверное значение свойства Quantity"},
        {formatMessage(11, kLanguageEnglish, reason), formatMessage(11, kLanguageRussian, reason),
         "Invalid bmp file: wrong depth", "Некорректный bmp файл: wrong depth"},
        {formatMessage(14, kLanguageEnglish, std::uint64_t{123}, std::uint64_t{45}),
         formatMessage(14, kLanguageRussian, std::uint64_t{123}, std::uint64_t{45}), "123.45", "123,45"},
        {formatMessage(14, kLanguageEnglish, std::uint64_t{1}, std::uint64_t{5}),
         formatMessage(14, kLanguageRussian, std::uint64_t{1}, std::uint64_t{5}), "1.05", "1,05"},
        {formatMessage(14, kLanguageEnglish, UINT64_MAX / 100, UINT64_MAX % 100),
         formatMessage(14, kLanguageRussian, std::uint64_t{0}, std::uint64_t{0}), "184467440737095516.15", "0,00"},
        {formatMessage(15, kLanguageEnglish, "late echo"), formatMessage(15, kLanguageRussian, "late echo"),
         "Firmware bug workaround: late echo", "Обход проблемы в прошивке: late echo"},
        {formatMessage(16, kLanguageEnglish), formatMessage(16, kLanguageRussian),
         "No answer came: whether the register carried the command out is unknown",
         "Ответ не пришёл: выполнила ли ККТ команду, неизвестно"},
        {formatMessage(17, kLanguageEnglish, "cashier", std::size_t{310}, std::uint32_t{255}),
         formatMessage(17, kLanguageRussian, "cashier", std::size_t{310}, std::uint32_t{255}),
         "cashier does not fit one command: 310 bytes, the connection's framing carries at most 255",
         "cashier не помещается в одну команду: 310 байт, протокол подключения передаёт не более 255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.english, c.expectedEnglish);
        EXPECT_EQ(c.russian, c.expectedRussian);
    }
}

TEST(FormatMessage, AnyLanguageButRussianIsEnglish) {
    EXPECT_EQ(formatMessage(14, 2, std::uint64_t{7}, std::uint64_t{9}), "7.09");
    EXPECT_EQ(formatMessage(10, -1, "Price"), "Invalid property Price");
}

// The list holds the gaps between the numbers in use, the neighbours at both ends and the extremes
// of the type. Surplus values are ignored here, whatever their type, since the default text has no
// place for them.
TEST(FormatMessage, NumbersWithoutAMessageGiveTheDefaultWhateverTheValues) {
    for (std::int32_t number : {0, 1, 5, 7, 8, 12, 13, 18, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(formatMessage(number, kLanguageEnglish), "Unknown error");
        EXPECT_EQ(formatMessage(number, kLanguageRussian, "x", 1, 2.5), "Неопознанная ошибка");
        EXPECT_EQ(formatMessage(number, 2, std::string("{}")), "Unknown error");
    }
}

// Both ways to misuse a message are covered: text where message 14 wants numbers, and fewer values
// than the message has places.
TEST(FormatMessage, ValuesOfTheWrongKindFailWithTheDriversOwnError) {
    EXPECT_THROW(formatMessage(14, kLanguageEnglish, "123", "45"), MessageFormatException);
    EXPECT_THROW(formatMessage(14, kLanguageRussian, std::uint64_t{1}), MessageFormatException);
    EXPECT_THROW(formatMessage(4, kLanguageEnglish), MessageFormatException);
    try {
        formatMessage(14, kLanguageEnglish, "a", "b");
        FAIL() << "no error";
    } catch (const MessageFormatException& error) {
        // The exception carries the message number, and its text names it as well, so that a log
        // shows which call was wrong.
        EXPECT_EQ(error.number(), 14);
        EXPECT_NE(std::string(error.what()).find("message 14"), std::string::npos);
    }
    // It is one of the driver's own exceptions, with the generic failure code.
    try {
        // Caught through the base class on purpose: callers that handle only Exception must
        // receive this error too.
        formatMessage(4, kLanguageRussian);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.code(), -8);
    }
}

TEST(FormatMessage, LongTextsAndTextsWithBracesPassThroughUnchanged) {
    // One MiB of text, to show that no fixed buffer cuts the result.
    const std::string huge(1 << 20, 'A');
    EXPECT_EQ(formatMessage(10, kLanguageEnglish, huge), "Invalid property " + huge);
    // A value is inserted as it is and never read as a format itself; otherwise these braces would
    // ask for values that are not there.
    EXPECT_EQ(formatMessage(6, kLanguageRussian, "{}{:02d}"), "Осутствует/некорректный таймаут `{}{:02d}`");
}

}  // namespace
