// The checks that take caller values into command fields: each at both bounds and one past
// each, negatives for the unsigned ones, NaN; and the failure's text in both languages.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "device/protocol/range_checks.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta {
namespace {

// Any record with an effective value, as the property checks see one.
template <class T>
struct Record {
    // A plain aggregate, so the table rows can build one in place with braces, as in
    // Record<std::int32_t>{255}.
    T value;
    T get() const { return value; }
};

// One row of the table. A row either passes and must give back the expected value, or must throw;
// the expected field is read only for passing rows, so refusing rows leave it at zero.
struct Case {
    const char* label;
    // Holding the call as a function delays it until the test body runs, where a throw can be
    // caught. Widening to long double lets one field type serve the double, integer and 64-bit
    // checks alike.
    std::function<long double()> check;  // the returned value, widened
    bool passes;
    long double expected = 0;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Case. With it, a failing row is printed by its label instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

// The largest value of 40 bits, 1099511627775. The 1 is made 64 bits wide before the shift,
// because shifting a 32-bit int by 40 is undefined.
constexpr std::int64_t kForty = (std::int64_t{1} << 40) - 1;
// Used both as the upper limit and as the value in the DoubleUpper row, so the two are the same
// double and the row tests the inclusive bound with no rounding between them.
constexpr double kQuantity = 999999.999999;
// Comparisons such as NaN < min and NaN > max are both false, so a check made only of those two
// tests would let it through. The DoubleNaN row requires a refusal.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class RangeChecks : public ::testing::TestWithParam<Case> {};

TEST_P(RangeChecks, PassTheRangeAndRefuseOutsideWithMinusNine) {
    const Case& c = GetParam();
    // Passing rows compare exactly, with no tolerance: a check has to return its argument
    // unchanged. An exception from such a row isn't caught here, and GoogleTest reports it as a
    // failure.
    if (c.passes) {
        EXPECT_EQ(c.check(), c.expected);
        return;
    }
    try {
        c.check();
        // Reached only if the check returned normally. An exception of another type passes the
        // handler below and also fails the test, so both the type and the code are pinned.
        ADD_FAILURE() << "accepted";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
}

// These are macros so that the call is pasted into the lambda body and runs with the test. As a
// function argument it would run while the table is being built, and a refusing row would throw
// there. Commas inside the call don't split the macro arguments, because they sit within the
// check's own parentheses.
#define ACCEPTS(label, call, value) Case{label, [] { return static_cast<long double>(call); }, true, value}
#define REFUSES(label, call) Case{label, [] { return static_cast<long double>(call); }, false}

// Bounds are inclusive: the 0 to 6 check takes 0 and 6 and refuses -1 and 7. The Int64Property
// rows only accept, since their bounds are those of the type and no 64-bit value lies outside.
// Each label also becomes the test's name suffix through the lambda at the end, so labels must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeChecks,
    ::testing::Values(
        ACCEPTS("DoubleLower", checkedDouble(0.0, 0.0, kQuantity, "Quantity"), 0.0L),
        ACCEPTS("DoubleUpper", checkedDouble(kQuantity, 0.0, kQuantity, "Quantity"), static_cast<long double>(kQuantity)),
        REFUSES("DoubleBelow", checkedDouble(-0.000001, 0.0, kQuantity, "Quantity")),
        REFUSES("DoubleAbove", checkedDouble(1000000.0, 0.0, kQuantity, "Quantity")),
        REFUSES("DoubleNaN", checkedDouble(kNaN, 0.0, kQuantity, "Quantity")),
        ACCEPTS("Range0To6Lower", checkedRange0To6(0, "Tax1"), 0), ACCEPTS("Range0To6Upper", checkedRange0To6(6, "Tax1"), 6),
        REFUSES("Range0To6Below", checkedRange0To6(-1, "Tax1")), REFUSES("Range0To6Above", checkedRange0To6(7, "Tax1")),
        ACCEPTS("ByteLower", checkedByte(0, "RowNumber"), 0), ACCEPTS("ByteUpper", checkedByte(255, "RowNumber"), 255),
        REFUSES("ByteBelow", checkedByte(-1, "RowNumber")), REFUSES("ByteAbove", checkedByte(256, "RowNumber")),
        ACCEPTS("BytePropertyLower", checkedByteProperty(Record<std::int32_t>{0}, "Tax2"), 0),
        ACCEPTS("BytePropertyUpper", checkedByteProperty(Record<std::int32_t>{255}, "Tax2"), 255),
        REFUSES("BytePropertyBelow", checkedByteProperty(Record<std::int32_t>{-1}, "Tax2")),
        REFUSES("BytePropertyAbove", checkedByteProperty(Record<std::int32_t>{256}, "Tax2")),
        ACCEPTS("Range9999Lower", checkedRange9999(-9999, "discountOnCheck"), -9999),
        ACCEPTS("Range9999Upper", checkedRange9999(9999, "discountOnCheck"), 9999),
        REFUSES("Range9999Below", checkedRange9999(-10000, "discountOnCheck")),
        REFUSES("Range9999Above", checkedRange9999(10000, "discountOnCheck")),
        ACCEPTS("WordPropertyLower", checkedWordProperty(Record<std::int32_t>{0}, "TagNumber"), 0),
        ACCEPTS("WordPropertyUpper", checkedWordProperty(Record<std::int32_t>{65535}, "TagNumber"), 65535),
        REFUSES("WordPropertyBelow", checkedWordProperty(Record<std::int32_t>{-1}, "TagNumber")),
        REFUSES("WordPropertyAbove", checkedWordProperty(Record<std::int32_t>{65536}, "TagNumber")),
        ACCEPTS("DigitLower", checkedDigit(0, "TagType"), 0), ACCEPTS("DigitUpper", checkedDigit(9, "TagType"), 9),
        REFUSES("DigitNegative", checkedDigit(-1, "TagType")), REFUSES("DigitAbove", checkedDigit(10, "TagType")),
        ACCEPTS("Int64PropertyLowest",
             checkedInt64Property(Record<std::int64_t>{std::numeric_limits<std::int64_t>::min()}, "Numerator"),
             static_cast<long double>(std::numeric_limits<std::int64_t>::min())),
        ACCEPTS("Int64PropertyHighest",
             checkedInt64Property(Record<std::int64_t>{std::numeric_limits<std::int64_t>::max()}, "Numerator"),
             static_cast<long double>(std::numeric_limits<std::int64_t>::max())),
        ACCEPTS("TenDigitsLower", checkedTenDigits(0, "Summ1"), 0),
        ACCEPTS("TenDigitsUpper", checkedTenDigits(9999999999, "Summ1"), 9999999999.0L),
        REFUSES("TenDigitsNegative", checkedTenDigits(-1, "Summ1")),
        REFUSES("TenDigitsAbove", checkedTenDigits(10000000000, "Summ1")),
        ACCEPTS("FortyBitsLower", checkedFortyBits(0, "Price"), 0),
        ACCEPTS("FortyBitsUpper", checkedFortyBits(kForty, "Price"), static_cast<long double>(kForty)),
        REFUSES("FortyBitsNegative", checkedFortyBits(-1, "Price")),
        REFUSES("FortyBitsAbove", checkedFortyBits(kForty + 1, "Price"))),
    [](const auto& info) { return std::string(info.param.label); });

#undef ACCEPTS
#undef REFUSES

// The message names the property in the process's language; run in fresh processes whose
// language is pinned.
std::string refusal(const std::function<void()>& check) {
    // Turns a refusal into its text. A check that returns gives "accepted", which matches none of
    // the expected messages, so a missing throw shows up as a readable mismatch.
    try {
        check();
    } catch (const OutOfRangeException& e) {
        return e.what();
    }
    return "accepted";
}

// The DISABLED_ prefix keeps this out of a normal run, where the language isn't pinned;
// EnglishProcess below starts it by its full name, so renaming one means changing the other.
TEST(RangeCheckText, DISABLED_ChildEnglish) {
    EXPECT_EQ(refusal([] { checkedByte(256, "Tax2"); }), "Invalid property Tax2");
    // The direct throw has to give the same wording as a failed range check, with only the
    // property name differing.
    EXPECT_EQ(refusal([] { throwInvalidProperty("SerialNumber"); }), "Invalid property SerialNumber");
}

TEST(RangeCheckText, DISABLED_ChildRussian) {
    // Only the sentence is translated; the property name stays as the caller passed it. The
    // comparison is byte for byte, so it depends on this file's encoding.
    EXPECT_EQ(refusal([] { checkedFortyBits(-1, "Price"); }), "Неверное значение свойства Price");
}

TEST(RangeCheckText, EnglishProcess) {
    // The variable is set for the child, so the language of the process running the whole suite
    // doesn't matter.
    auto child = testsupport::runChildTest("RangeCheckText.DISABLED_ChildEnglish", {{"ORVANTA_LANG", "en"}});
    EXPECT_TRUE(child.childTestPassed()) << child.describe();
}

TEST(RangeCheckText, RussianProcess) {
    auto child = testsupport::runChildTest("RangeCheckText.DISABLED_ChildRussian", {{"ORVANTA_LANG", "ru"}});
    EXPECT_TRUE(child.childTestPassed()) << child.describe();
}

TEST(NotSupported, FailsWithMinusTwelve) {
    try {
        throwNotSupported();
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -12);
        // Leaves before the failure below, which is therefore reached only when the call returns
        // without throwing.
        return;
    }
    ADD_FAILURE() << "returned";
}

}  // namespace
}  // namespace orvanta
