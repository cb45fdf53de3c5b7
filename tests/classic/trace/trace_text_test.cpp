// How values read in call traces: a setter's argument as an output stream writes it, a getter's
// result as fmt does, with the enumerations by name, bytes as spaced hex and texts as they are,
// their control bytes shown by the line that carries them.
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "classic/method_trace.hpp"
#include "classic/trace_text.hpp"
#include "tests/classic/trace/trace_lines.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

using Logger = MethodTrace::Logger;
using Bytes = std::vector<std::uint8_t>;
using CI = classic_interface;

struct Argument {
    const char* name;
    std::function<void(const Logger&)> open;
    // What the entry line shows between the grave accents.
    std::string shown;
};

void PrintTo(const Argument& row, std::ostream* out) { *out << row.name; }

template <class T>
std::function<void(const Logger&)> scopeWith(T value) {
    return [value](const Logger& logger) { MethodTrace trace(logger, "Set_X", false, kMemberTraceLevel, value); };
}

class ArgumentText : public ::testing::TestWithParam<Argument> {};

TEST_P(ArgumentText, IsTheStreamTextBetweenGraveAccents) {
    CI::Impl impl("arguments");
    testsupport::LogLines::clear();
    GetParam().open(impl.logger);
    EXPECT_EQ(linesOf("ci_arguments"),
              (std::vector<std::string>{"T Set_X(`" + GetParam().shown + "`)", "T Set_X() ok"}));
}

TEST_P(ArgumentText, IsNeitherBuiltNorWrittenAboveTheTraceLevel) {
    CI::Impl impl("arguments");
    impl.logger->set_level(spdlog::level::debug);
    testsupport::LogLines::clear();
    GetParam().open(impl.logger);
    EXPECT_TRUE(linesOf("ci_arguments").empty());
}

std::vector<Argument> everyType() {
    return {Argument{"Int", scopeWith(-7), "-7"},
            Argument{"Unsigned", scopeWith(4294967295u), "4294967295"},
            Argument{"LongLong", scopeWith(-9000000000LL), "-9000000000"},
            Argument{"UnsignedLongLong", scopeWith(18446744073709551615ULL), "18446744073709551615"},
            Argument{"TwoThirds", scopeWith(2.0 / 3), "0.666667"},
            Argument{"Small", scopeWith(1e-7), "1e-07"},
            Argument{"Large", scopeWith(1234567.0), "1.23457e+06"},
            Argument{"Three", scopeWith(3.0), "3"},
            Argument{"True", scopeWith(true), "true"},
            Argument{"False", scopeWith(false), "false"},
            Argument{"Empty", scopeWith(std::string()), ""},
            Argument{"TrailingComma", scopeWith(std::string("x,")), "x,"},
            Argument{"Braces", scopeWith(std::string("{}")), "{}"},
            Argument{"GraveAccents", scopeWith(std::string("a`b")), "a`b"},
            Argument{"Cyrillic", scopeWith(std::string("Сумма")), "Сумма"},
            Argument{"LineBreak", scopeWith(std::string("1\r\n[T] forged\x7f")), "1\\x0D\\x0A[T] forged\\x7F"},
            Argument{"Bytes", scopeWith(Bytes{0x00, 0xFF}), "00 FF"},
            Argument{"NoBytes", scopeWith(Bytes{}), ""},
            Argument{"NamedEnumerator", scopeWith(CI::CODE_PAGE_TURKMEN_UNICODE), "CODE_PAGE_TURKMEN_UNICODE"},
            Argument{"UnnamedEnumerator", scopeWith(static_cast<CI::TBarcodeAlignment>(3)), ""},
            Argument{"NegativeEnumerator", scopeWith(static_cast<CI::TConnectionType>(-1)), ""}};
}

INSTANTIATE_TEST_SUITE_P(EveryType, ArgumentText, ::testing::ValuesIn(everyType()),
                         [](const auto& info) { return std::string(info.param.name); });

// A double argument reads exactly as an output stream in its default state writes it.
TEST(ArgumentTexts, ADoubleReadsAsTheStreamWritesIt) {
    CI::Impl impl("arguments");
    for (const double value : {0.1, 2.0 / 3, -2.5, 1e-5, 1e-7, 100000.0, 123456.5, 999999.5, 1e6, 1234567.0, 1e300,
                               5e-324, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        std::ostringstream stream;
        stream << value;
        testsupport::LogLines::clear();
        { MethodTrace trace(impl.logger, "Set_Quantity", false, kMemberTraceLevel, value); }
        const auto lines = linesOf("ci_arguments");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "T Set_Quantity(`" + stream.str() + "`)") << value;
    }
}

// One entry line after another: nothing of one argument's text reaches the next.
TEST(ArgumentTexts, OneAfterAnotherInOneThreadStayTheirOwn) {
    CI::Impl impl("arguments");
    testsupport::LogLines::clear();
    std::vector<std::string> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& row : everyType()) {
            row.open(impl.logger);
            expected.push_back("T Set_X(`" + row.shown + "`)");
            expected.push_back("T Set_X() ok");
        }
    EXPECT_EQ(linesOf("ci_arguments"), expected);
}

// A getter's result: fmt's form of the value between grave accents.
TEST(ResultText, IsFmtsTextBetweenGraveAccents) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {resultTraceText(-7), "`-7`"},
        {resultTraceText(4294967295u), "`4294967295`"},
        {resultTraceText(std::numeric_limits<long long>::min()), "`-9223372036854775808`"},
        {resultTraceText(18446744073709551615ULL), "`18446744073709551615`"},
        {resultTraceText(0.1 + 0.2), "`0.30000000000000004`"},
        {resultTraceText(3.0), "`3`"},
        {resultTraceText(2.5), "`2.5`"},
        {resultTraceText(false), "`false`"},
        {resultTraceText(std::string()), "``"},
        {resultTraceText(std::string("{} and `")), "`{} and ``"},
        // As it is: the line shows the break when it is written.
        {resultTraceText(std::string("line\nbreak")), "`line\nbreak`"},
        {resultTraceText(Bytes{0x00, 0xAB, 0x10}), "`00 AB 10`"},
        {resultTraceText(Bytes{}), "``"},
        {resultTraceText(CI::baLeft), "`baLeft`"},
        {resultTraceText(CI::Tcp), "`Tcp`"},
        {resultTraceText(static_cast<CI::TBarcodeAlignment>(3)), "``"},
        {resultTraceText(static_cast<CI::TFinishDocumentMode>(-1)), "``"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(text, expected);
}

// Every enumerator of the catalogue reads back under its own name, and both ways of writing
// an enumeration agree.
TEST(EnumeratorNames, ComeFromTheCatalogue) {
    const std::vector<std::pair<std::string_view, std::string_view>> rows = {
        {enumeratorName(CI::baCenter), "baCenter"},
        {enumeratorName(CI::baRight), "baRight"},
        {enumeratorName(CI::BINARY_CONVERSION_HEX), "BINARY_CONVERSION_HEX"},
        {enumeratorName(CI::CODE_PAGE_DEFAULT), "CODE_PAGE_DEFAULT"},
        {enumeratorName(CI::Local), "Local"},
        {enumeratorName(CI::ServerDCOM), "ServerDCOM"},
        {enumeratorName(CI::fdmTrailerEnabled), "fdmTrailerEnabled"},
        // The same number in another enumeration has another name, or none.
        {enumeratorName(static_cast<CI::TBinaryConversion>(2)), ""},
        {enumeratorName(static_cast<CI::TCodePage>(6)), ""},
    };
    for (const auto& [name, expected] : rows) EXPECT_EQ(name, expected);
    std::ostringstream out;
    out << CI::ESCAPE << '|' << static_cast<CI::TConnectionType>(7) << '|';
    EXPECT_EQ(out.str(), "ESCAPE||");
}

}  // namespace
}  // namespace orvanta::test
