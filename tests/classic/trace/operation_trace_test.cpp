// An operation run through the envelope with the class's trace hook, without a register:
// the trace lines, the failure handler's lines with their levels, and the code and text each
// outcome leaves.
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "classic/method_trace.hpp"
#include "device/protocol/exceptions.hpp"
#include "device/protocol/range_checks.hpp"
#include "tests/classic/trace/trace_lines.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

using Lines = std::vector<std::string>;

std::string textOf(int code) { return errorText(code, currentLanguage()); }

struct Outcome {
    const char* name;
    std::function<void()> body;
    int code;
    // ResultCodeDescription; empty: the text of the code.
    std::string description;
    // Every line after the entry line, as "<level letter> <message>"; "<text>" stands for
    // the description.
    Lines after;
};

void PrintTo(const Outcome& row, std::ostream* out) { *out << row.name; }

class Outcomes : public ::testing::TestWithParam<Outcome> {};

TEST_P(Outcomes, GiveTheirLinesCodeAndText) {
    const Outcome& row = GetParam();
    classic_interface::Impl impl("operation");
    impl.Connected.set(true);
    testsupport::LogLines::clear();

    EXPECT_EQ(impl.runOperation<OperationTrace>("Op", row.body), row.code);

    const std::string description = row.description.empty() ? textOf(row.code) : row.description;
    EXPECT_EQ(impl.ResultCode.get(), row.code);
    EXPECT_EQ(impl.ResultCodeDescription.get(), description);
    Lines expected{"T Op()"};
    for (const auto& line : row.after) expected.push_back(line == "E <text>" ? "E " + description : line);
    EXPECT_EQ(linesOf("ci_operation"), expected);
    // Any failure asks the link, which is down.
    EXPECT_EQ(impl.Connected.get(), row.code == 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, Outcomes,
    ::testing::Values(
        Outcome{"Success", [] {}, 0, "", {"T Op() ok"}},
        Outcome{"RegisterError", [] { throw BadCommandResultException(37); }, 37, "", {"D Op() fail", "E <text>"}},
        Outcome{"OutOfRange", [] { throw OutOfRangeException("Invalid property Tax2"); }, -9, "Invalid property Tax2",
                {"D Op() fail", "E <text>"}},
        Outcome{"StandardException", [] { throw std::runtime_error("broken {} braces"); }, -8, "",
                {"D Op() fail", "E broken {} braces"}},
        Outcome{"AnInt", [] { throw 7; }, -8, "", {"D Op() fail", "E <text>"}},
        Outcome{"NotSupported", [] { throwNotSupported(); }, -12, "", {"D Op() fail", "E <text>"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanta::test
