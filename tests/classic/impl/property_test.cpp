// Property records on their own: the two write forms, the effective-value rule, copying and
// text output, over the six value types, against a notificator that records what it is told.
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/property.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every report in order; `touchedAnswer` is what it says about the stored value.
struct RecordingNotificator final : orvanta::PropertyNotificator {
    // The name arrives as a pointer and a length, and the text is built from both, so no
    // terminating zero is relied on.
    void propertyChanged(const char* name, std::size_t length) override { events.push_back("changed " + std::string(name, length)); }
    void propertyTouched(const char* name, std::size_t length) override { events.push_back("touched " + std::string(name, length)); }
    // Gives one answer for all names. Setting touchedAnswer to false makes reads fall back to the
    // default without any real tracking.
    bool isPropertyTouched(const char*, std::size_t) override { return touchedAnswer; }

    std::vector<std::string> events;
    bool touchedAnswer = true;
};

// For each type: a default and two other values, all different.
template <typename T> struct Values;
// The second value is the largest 32-bit signed number, so a narrower type on the way would show.
template <> struct Values<std::int32_t> { static std::int32_t d() { return 3; } static std::int32_t a() { return -7; } static std::int32_t b() { return 2147483647; } };
// 1LL << 40 does not fit in 32 bits, so a record that cut the value short would fail.
template <> struct Values<std::int64_t> { static std::int64_t d() { return 1; } static std::int64_t a() { return 1LL << 40; } static std::int64_t b() { return -1; } };
// All three are sums of powers of two and exact in a double, so comparing them for equality is
// sound.
template <> struct Values<double> { static double d() { return 0.0; } static double a() { return 2.5; } static double b() { return -0.125; } };
// With only two values to choose from, b is the default again. A test may count on a differing
// from d and from b, but not on b differing from d.
template <> struct Values<bool> { static bool d() { return true; } static bool a() { return false; } static bool b() { return true; } };
// The zero byte in the middle needs the explicit length 3; a record that handled its text as a C
// string would keep only the first letter.
template <> struct Values<std::string> { static std::string d() { return "COM0"; } static std::string a() { return "alpha"; } static std::string b() { return std::string("b\0c", 3); } };
template <> struct Values<Bytes> { static Bytes d() { return {}; } static Bytes a() { return {0x01, 0xAB, 0xFF}; } static Bytes b() { return {0x00}; } };

template <typename T>
class PropertyOfType : public ::testing::Test {
protected:
    // Declared before the record, which holds its address, so it is made first and destroyed last.
    RecordingNotificator notes;
    Property<T> record{"Record", &notes, Values<T>::d()};
    using V = Values<T>;
};

using Types = ::testing::Types<std::int32_t, std::int64_t, double, bool, std::string, Bytes>;
// Each typed test below runs once for each of the six types. The fixture is a dependent base
// there, which is why members are reached through this.
TYPED_TEST_SUITE(PropertyOfType, Types);

TYPED_TEST(PropertyOfType, StartsWithTheDefaultAndKnowsItsName) {
    EXPECT_EQ(this->record.get(), TestFixture::V::d());
    EXPECT_EQ(this->record.defaultValue(), TestFixture::V::d());
    EXPECT_EQ(this->record.name(), "Record");
    // Setting up a record with its default is not a write and must report nothing.
    EXPECT_TRUE(this->notes.events.empty());
}

TYPED_TEST(PropertyOfType, DriverWriteReportsAChangeThenTheTouch) {
    this->record.set(TestFixture::V::a());
    EXPECT_EQ(this->record.get(), TestFixture::V::a());
    EXPECT_EQ(this->notes.events, (std::vector<std::string>{"changed Record", "touched Record"}));
    this->notes.events.clear();
    this->record.set(TestFixture::V::a());  // equal: touched only
    EXPECT_EQ(this->notes.events, (std::vector<std::string>{"touched Record"}));
}

// After the move only the record is looked at, since the moved-from value is no longer specified
// for strings and bytes.
TYPED_TEST(PropertyOfType, MovedDriverWriteBehavesAlike) {
    TypeParam value = TestFixture::V::a();
    this->record.set(std::move(value));
    EXPECT_EQ(this->record.get(), TestFixture::V::a());
    EXPECT_EQ(this->notes.events, (std::vector<std::string>{"changed Record", "touched Record"}));
}

// Three writes, one of them equal to the value before, give three touches. This form makes no
// comparison that could be seen from outside.
TYPED_TEST(PropertyOfType, ApplicationWriteStoresButNeverReportsAChange) {
    this->record.store(TestFixture::V::a());
    this->record.store(TestFixture::V::a());
    this->record.store(TestFixture::V::b());
    EXPECT_EQ(this->record.get(), TestFixture::V::b());
    EXPECT_EQ(this->notes.events, (std::vector<std::string>(3, "touched Record")));
}

TYPED_TEST(PropertyOfType, UntouchedReadsGiveTheDefaultWhileTheStoredValueStays) {
    this->record.store(TestFixture::V::a());
    this->notes.touchedAnswer = false;
    EXPECT_EQ(this->record.get(), TestFixture::V::d());
    // Comparing a record with a value uses the effective value, as get does, while storedValue
    // does not ask the notificator.
    EXPECT_TRUE(this->record == TestFixture::V::d());
    EXPECT_EQ(this->record.storedValue(), TestFixture::V::a());
    // The comparison of a write is against the stored value: writing the default is a change.
    this->notes.events.clear();
    this->record.set(TestFixture::V::d());
    EXPECT_EQ(this->notes.events, (std::vector<std::string>{"changed Record", "touched Record"}));
}

TYPED_TEST(PropertyOfType, CopyAssignmentWritesTheOthersStoredValue) {
    RecordingNotificator otherNotes;
    otherNotes.touchedAnswer = false;  // its effective value is its default
    Property<TypeParam> other{"Other", &otherNotes, TestFixture::V::b()};
    other.store(TestFixture::V::a());
    this->notes.events.clear();

    // The other record reads as its default b here, yet a is what arrives, so assignment copies
    // the stored value. Name and default belong to the record and stay, and the write is reported
    // as a driver write.
    this->record = other;
    EXPECT_EQ(this->record.get(), TestFixture::V::a());
    EXPECT_EQ(this->record.name(), "Record");
    EXPECT_EQ(this->record.defaultValue(), TestFixture::V::d());
    EXPECT_EQ(this->notes.events, (std::vector<std::string>{"changed Record", "touched Record"}));
}

TYPED_TEST(PropertyOfType, SelfAssignmentNotifiesNothing) {
    this->record.store(TestFixture::V::a());
    this->notes.events.clear();
    auto& self = this->record;
    // A driver write of an equal value would still report a touch, so the empty list shows that
    // self-assignment does not go through one.
    this->record = self;
    EXPECT_TRUE(this->notes.events.empty());
    EXPECT_EQ(this->record.get(), TestFixture::V::a());
}

TYPED_TEST(PropertyOfType, ChainedWriteFeedsTheNextRecord) {
    Property<TypeParam> first{"First", &this->notes, TestFixture::V::d()};
    // set gives back something that can be assigned to a record. The right side finishes first, so
    // both reports of Record come before those of First.
    first = this->record.set(TestFixture::V::a());
    EXPECT_EQ(first.get(), TestFixture::V::a());
    EXPECT_EQ(this->notes.events, (std::vector<std::string>{"changed Record", "touched Record", "changed First", "touched First"}));
}

TYPED_TEST(PropertyOfType, WithoutNotificatorItIsAPlainValue) {
    // With a null notificator there is nobody to report to or to ask about touches, so reads give
    // the stored value. The override tests use such records to carry a value.
    Property<TypeParam> plain{"unknown", nullptr, TestFixture::V::d()};
    plain.set(TestFixture::V::a());
    plain.store(TestFixture::V::b());
    EXPECT_EQ(plain.get(), TestFixture::V::b());
}

// Text output shows the stored value, also while reads give the default.
TEST(PropertyText, ShowsTheStoredValueOfEachType) {
    RecordingNotificator notes;
    // Reads now give the defaults, so output that went through get would show 0 and not -15000 for
    // the first record.
    notes.touchedAnswer = false;
    Property<std::int32_t> number{"N", &notes, 0};
    Property<std::int64_t> wide{"W", &notes, 0};
    Property<double> real{"R", &notes, 0};
    Property<bool> flag{"F", &notes, false};
    Property<std::string> text{"T", &notes, ""};
    Property<Bytes> bytes{"B", &notes, {}};
    number.store(-15000);
    wide.store(1099511627775);
    real.store(0.5);
    flag.store(true);
    text.store("serial://COM1");
    bytes.store({0x01, 0xAB, 0xFF});
    std::ostringstream out;
    // A flag prints as 1 because the stream is left without boolalpha. Bytes print as two
    // upper-case hex digits each with a space between them.
    out << number << '|' << wide << '|' << real << '|' << flag << '|' << text << '|' << bytes << '|';
    // No bytes give no text at all, so the expected output ends with the last separator.
    bytes.store({});
    out << bytes;
    EXPECT_EQ(out.str(), "-15000|1099511627775|0.5|1|serial://COM1|01 AB FF|");
}

TEST(PropertyDouble, NaNIsAlwaysStoredAndAlwaysAChange) {
    RecordingNotificator notes;
    Property<double> quantity{"Quantity", &notes, 0.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    quantity.set(nan);
    // NaN is unequal even to itself, so the second write of it counts as a change as well.
    quantity.set(nan);
    EXPECT_TRUE(std::isnan(quantity.get()));
    EXPECT_EQ(notes.events, (std::vector<std::string>{"changed Quantity", "touched Quantity", "changed Quantity", "touched Quantity"}));
    quantity.store(1.0);
    quantity.store(nan);
    EXPECT_TRUE(std::isnan(quantity.storedValue()));
    // The comparison is false although the record holds NaN, so only isnan can confirm what is
    // stored.
    EXPECT_FALSE(quantity == nan);
}

TEST(PropertyDouble, NegativeZeroEqualsZero) {
    RecordingNotificator notes;
    Property<double> quantity{"Quantity", &notes, 0.0};
    // -0.0 and 0.0 compare equal, so this write gives a touch and no change.
    quantity.set(-0.0);
    EXPECT_EQ(notes.events, (std::vector<std::string>{"touched Quantity"}));
}

}  // namespace
