// The property getters and setters of the exported class, every row of the catalogue through
// its real members: the figures they are specified with, a value through each standard setter
// and back through its getter with exactly two trace lines each, every return shape, the rows
// that differ only by data, the secret rows kept out of every log line, and a failing setter.
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "classic/classic_interface.h"
#include "tests/support/interface_access.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/property_values.hpp"
#include "tools/codepage/hex_text.hpp"
#include "tools/log/log_flags.hpp"

namespace {

// Checks the property getters and setters of classic_interface through a table that expanding the
// catalogue include builds, one Row per property with its signatures and small callables for its
// members. The tests walk that table or a short hand-written one, act on a fresh named object and
// then judge both the values and the log. The captured log is shared by the tests, so each clears
// it before the step it measures, and most then filter it by their own object's logger. The
// initialiser here turns the capture on before the test bodies run.
static const bool caught = testsupport::LogLines::catchAll();

using testsupport::distinctValue;
using testsupport::implOf;
using testsupport::valueText;
using Bytes = std::vector<std::uint8_t>;
using CI = classic_interface;

// The accessor kinds by the names their counts are given under.
template <class T>
std::string_view kindOf() {
    // The match is on the exact type, without conversions, so an enumeration is not taken for int.
    // A type missing from this chain yields "?", which becomes an unexpected key in the count maps
    // and fails their comparison.
    if constexpr (std::is_same_v<T, int>) return "int";
    else if constexpr (std::is_same_v<T, unsigned int>) return "unsigned int";
    else if constexpr (std::is_same_v<T, long long>) return "long long";
    else if constexpr (std::is_same_v<T, unsigned long long>) return "unsigned long long";
    else if constexpr (std::is_same_v<T, double>) return "double";
    else if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, std::string>) return "std::string";
    else if constexpr (std::is_same_v<T, Bytes>) return "bytes";
    else if constexpr (std::is_same_v<T, CI::TConnectionType>) return "TConnectionType";
    else if constexpr (std::is_same_v<T, CI::TBarcodeAlignment>) return "TBarcodeAlignment";
    else if constexpr (std::is_same_v<T, CI::TBinaryConversion>) return "TBinaryConversion";
    else if constexpr (std::is_same_v<T, CI::TCodePage>) return "TCodePage";
    else if constexpr (std::is_same_v<T, CI::TFinishDocumentMode>) return "TFinishDocumentMode";
    else return "?";
}

// The type is deduced from the member pointer, so nothing is called and no object is needed. The
// pattern accepts only const members without parameters; another getter signature does not
// compile.
template <class T>
std::string_view returnKind(T (CI::*)() const) {
    return kindOf<T>();
}

// Texts and bytes come by const reference, everything else by value.
template <class A>
std::string_view argumentKind(void (CI::*)(A)) {
    using T = std::remove_cvref_t<A>;
    // Equal flags mean the right passing style. For const std::string& both are true and for int
    // both are false, so the kind is returned; std::string by value gives true against false, and
    // the error text then shows up as a stray key in the setter counts.
    constexpr bool byReference = std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>;
    if constexpr (byReference != std::is_same_v<A, const T&>) return "passed the wrong way";
    return kindOf<T>();
}

// The reference and const are stripped from the argument first, so a getter returning std::string
// matches a setter taking const std::string&.
template <class G, class A>
bool sameType(G (CI::*)() const, void (CI::*)(A)) {
    return std::is_same_v<G, std::remove_cvref_t<A>>;
}

// A value no default and no other row holds, per type, for the secret rows.
constexpr std::uint32_t kMarker = 0x5EC2E7u;  // 6210279
// The mixed case matters: holdsMarker looks for this text in the line as logged, not in its
// upper-cased copy.
const std::string kTextMarker = "Zq7SecretMark";
template <class T>
T marker() {
    // The byte form begins with the three bytes of kMarker, high byte first, so the hexadecimal
    // forms searched for in holdsMarker cover it too. Numbers take kMarker by cast.
    if constexpr (std::is_same_v<T, std::string>) return kTextMarker;
    else if constexpr (std::is_same_v<T, Bytes>) return {0x5E, 0xC2, 0xE7, 0x1D};
    else return static_cast<T>(kMarker);
}

// One catalogue row as the tests see it. An empty function stands for a member that is absent or,
// for roundTrip, also for a setter marked special, so callers test it before the call.
struct Row {
    std::string_view name, getter, setter;
    bool secret;
    std::string_view returns, takes;  // empty without the member
    // Also true when there is no setter, so it means something only where takes is not empty.
    bool setterTakesGettersType;
    // A distinct value through the setter and back through the getter: (set, read).
    std::function<std::pair<std::string, std::string>(CI&, int)> roundTrip;
    // Calls the getter and drops the result; only the lines it traces are of interest.
    std::function<void(const CI&)> read;
    // Writes marker() of the getter's type through the public setter.
    std::function<void(CI&)> setMarker;
};

// Each ROW_ family has the endings std, special and none, and the row macro picks one by pasting
// the catalogue's getter or setter word onto the prefix. A new word in the catalogue needs a macro
// in each family that word selects, or the table does not compile.
#define ROW_RETURNS_std(name) returnKind(&CI::Get_##name)
#define ROW_RETURNS_special(name) ROW_RETURNS_std(name)
#define ROW_RETURNS_none(name) std::string_view()
#define ROW_READ_std(name) [](const CI& object) { (void)object.Get_##name(); }
#define ROW_READ_special(name) ROW_READ_std(name)
#define ROW_READ_none(name) nullptr
#define ROW_TAKES_std(name) argumentKind(&CI::Set_##name)
#define ROW_TAKES_special(name) ROW_TAKES_std(name)
#define ROW_TAKES_none(name) std::string_view()
// Names both members, so a row with a setter but no getter in the class already fails to compile
// here.
#define ROW_SAME_std(name) sameType(&CI::Get_##name, &CI::Set_##name)
#define ROW_SAME_special(name) ROW_SAME_std(name)
#define ROW_SAME_none(name) true
// The first getter call supplies the type and the current value from which distinctValue makes a
// new one. The members therefore run in the order get, set, get, and the six-line check in the
// round-trip test depends on exactly that.
#define ROW_ROUND_std(name)                                            \
    [](CI& object, int i) {                                            \
        const auto value = distinctValue(object.Get_##name(), i);      \
        object.Set_##name(value);                                      \
        return std::make_pair(valueText(value), valueText(object.Get_##name())); \
    }
// Special setters need not read back what was written, so they get no round trip; the null pointer
// becomes an empty std::function that the test skips.
#define ROW_ROUND_special(name) nullptr
#define ROW_ROUND_none(name) nullptr
// The getter's return type selects the marker, because the setter's argument may be a const
// reference; decltype does not run the getter, so no line is traced for it.
#define ROW_MARK_std(name) [](CI& object) { object.Set_##name(marker<decltype(object.Get_##name())>()); }
#define ROW_MARK_special(name) ROW_MARK_std(name)
#define ROW_MARK_none(name) nullptr
// Turns one catalogue entry into a Row. The getter word selects the returns and read parts, the
// setter word the other four. For getter std and setter none this gives ROW_RETURNS_std(name) and
// ROW_TAKES_none(name), so Set_ is not mentioned for a read-only property. The trailing comma lets
// entries follow one another in the initialiser list.
#define ORVANTA_PROPERTY(name, record, storage, exposed, access, storedOnly, getter, setter, secret, jsonrpc, c) \
    Row{#name, #getter, #setter, secret, ROW_RETURNS_##getter(name), ROW_TAKES_##setter(name),                 \
        ROW_SAME_##setter(name), ROW_ROUND_##setter(name), ROW_READ_##getter(name),                            \
        ROW_MARK_##setter(name)},
const std::vector<Row>& rows() {
    // Built once, on the first call. The string views in the rows point at literals made by the
    // macro, so they stay valid for the whole run.
    static const std::vector<Row> all{
#include "catalogue/property_rows.inc"
    };
    return all;
}
#undef ORVANTA_PROPERTY

// The lines the object "ci_<name>" logged since the last clear.
std::vector<testsupport::LoggedLine> linesOf(const std::string& name) {
    std::vector<testsupport::LoggedLine> found;
    for (auto& line : testsupport::LogLines::lines())
        if (line.logger == "ci_" + name) found.push_back(line);
    return found;
}

// Keeps the order of logging, which the tests rely on when they index the result.
std::vector<std::string> messagesOf(const std::string& name) {
    std::vector<std::string> found;
    for (auto& line : linesOf(name)) found.push_back(line.message);
    return found;
}

// The member pointers of the interface as the bindings take them.
static_assert(std::is_same_v<decltype(&CI::Get_Date), long long (CI::*)() const>);
// is_same accepts no conversion: a long in place of long long fails here even on platforms where
// both have 64 bits, and so does an added parameter or a lost const.
static_assert(std::is_same_v<decltype(&CI::Set_Date), void (CI::*)(long long)>);
static_assert(std::is_same_v<decltype(&CI::Get_LDBaudrate), int (CI::*)() const>);
static_assert(std::is_same_v<decltype(&CI::Set_ccWareNameLineNumber), void (CI::*)(int)>);
static_assert(std::is_same_v<decltype(&CI::Set_StringForPrinting), void (CI::*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&CI::Get_TLVData), Bytes (CI::*)() const>);

TEST(PropertyMembers, HoldTheSpecifiedCountsAndEverySetterHasAGetterOfItsType) {
    std::map<std::string_view, int> getters, setters;
    for (const auto& row : rows()) {
        // A kind gets a key only once a member of it is met, so comparing whole maps below catches
        // missing and unexpected kinds as well as wrong counts.
        if (!row.returns.empty()) ++getters[row.returns];
        if (!row.takes.empty()) ++setters[row.takes];
        if (!row.takes.empty()) {
            EXPECT_FALSE(row.returns.empty()) << row.name;
            EXPECT_TRUE(row.setterTakesGettersType) << row.name;
        }
    }
    // These add up to 756, the number of getters the later getter test must visit; a change in the
    // catalogue has to be carried into both places.
    const std::map<std::string_view, int> expectedGetters{
        {"int", 441}, {"unsigned int", 16}, {"long long", 61}, {"unsigned long long", 4}, {"double", 5}, {"bool", 108},
        {"std::string", 111}, {"bytes", 4}, {"TConnectionType", 2}, {"TBarcodeAlignment", 1}, {"TBinaryConversion", 1},
        {"TCodePage", 1}, {"TFinishDocumentMode", 1}};
    // These add up to 561. The round-trip test expects 533 standard setters, which leaves 28
    // special ones.
    const std::map<std::string_view, int> expectedSetters{
        {"int", 356}, {"bool", 67}, {"std::string", 67}, {"long long", 45}, {"unsigned int", 9},
        {"unsigned long long", 4}, {"bytes", 4}, {"double", 3}, {"TConnectionType", 2}, {"TBarcodeAlignment", 1},
        {"TBinaryConversion", 1}, {"TCodePage", 1}, {"TFinishDocumentMode", 1}};
    EXPECT_EQ(getters, expectedGetters);
    EXPECT_EQ(setters, expectedSetters);
}

// Each standard read-write property through its own members, at trace and at debug.
TEST(PropertyMembers, EveryStandardRowReadsBackWhatItsSetterWroteWithTwoTraceLinesEach) {
    CI object("rows");
    auto& logger = *implOf(object).logger;
    int i = 0, checked = 0;
    for (const auto& row : rows()) {
        // Counted before the skip, so the index passed to the round trip is the row's position in
        // the catalogue, whether or not earlier rows were skipped.
        ++i;
        if (!row.roundTrip) continue;
        SCOPED_TRACE(std::string(row.name));
        const std::string getter = "Get_" + std::string(row.name), setter = "Set_" + std::string(row.name);
        // The previous pass left this logger at debug, so trace has to be restored for each row.
        logger.set_level(spdlog::level::trace);
        testsupport::LogLines::clear();
        const auto [written, read] = row.roundTrip(object, i);
        EXPECT_EQ(read, written);
        // The round trip read the getter twice around the setter.
        const auto messages = messagesOf("rows");
        // Two lines for each of three calls. This must be an ASSERT, since the checks below index
        // up to element 5.
        ASSERT_EQ(messages.size(), 6u);
        EXPECT_EQ(messages[0], getter + "()");
        // rfind with position 0 equal to 0 means "starts with". A secret setter must open with
        // empty brackets, while the others show a backquoted value. Message 1, the first getter's
        // result, is left unchecked because it holds whatever the property had before.
        EXPECT_EQ(messages[2].rfind(setter + (row.secret ? "()" : "(`"), 0), 0u) << messages[2];
        EXPECT_EQ(messages[3], setter + "() ok");
        EXPECT_EQ(messages[4], getter + "()");
        EXPECT_EQ(messages[5].rfind(getter + (row.secret ? "() ok" : "() -> `"), 0), 0u) << messages[5];
        for (const auto& line : linesOf("rows")) EXPECT_EQ(line.level, 'T');

        // The same calls one level up must still move the value but log nothing; the shifted index
        // asks for a different value from the first round.
        logger.set_level(spdlog::level::debug);
        testsupport::LogLines::clear();
        const auto [again, readAgain] = row.roundTrip(object, i + 1000);
        EXPECT_EQ(readAgain, again);
        EXPECT_TRUE(linesOf("rows").empty());
        ++checked;
    }
    // Guards against a table that silently shrinks or loses its round trips, in which case the
    // loop would pass without testing much.
    EXPECT_EQ(checked, 533);
}

// Getters that do more than read their own record trace twice as well; none of them writes.
TEST(PropertyMembers, EveryGetterWritesItsTwoLinesAndTouchesNothing) {
    CI object("getters");
    std::vector<std::string> touched;
    // Collects each name the object reports as touched; the list must still be empty after the
    // getters have run.
    object.setPropertyTouchedCallback([&](const std::string& name) { touched.push_back(name); });
    int checked = 0;
    for (const auto& row : rows()) {
        if (!row.read) continue;
        SCOPED_TRACE(std::string(row.name));
        testsupport::LogLines::clear();
        row.read(object);
        const auto messages = messagesOf("getters");
        ASSERT_EQ(messages.size(), 2u);
        // Only the opening line is compared, as the result line depends on the row's type, value
        // and secrecy.
        EXPECT_EQ(messages[0], "Get_" + std::string(row.name) + "()");
        ++checked;
    }
    EXPECT_EQ(checked, 756);
    EXPECT_TRUE(touched.empty());
}

// store writes straight into the implementation's record, so properties without a setter can be
// filled too and no setter line is traced.
struct Shape {
    const char* what;
    std::function<void(CI::Impl&)> store;
    std::function<std::string(const CI&)> get;
    std::string value;   // valueText of what the member returns
    std::string traced;  // its result line
};

// One member of each return shape, with the value its record holds and the line it traces.
TEST(PropertyMembers, EachReturnShapeReturnsItsValueAndTracesItsText) {
    // The records hold signed numbers while some getters return unsigned ones: -2 comes back as
    // 2^32 - 2 = 4294967294, and -1 in 64 bits as 18446744073709551615. The value and traced
    // columns differ on purpose: 3.0 is "3.000000" from valueText but `3` in the log, an
    // enumeration is logged by name, and a backquote inside a text is logged unescaped.
    const std::vector<Shape> shapes{
        {"int", [](CI::Impl& i) { i.CheckType.set(-7); }, [](const CI& o) { return valueText(o.Get_CheckType()); }, "-7",
         "Get_CheckType() -> `-7`"},
        {"unsigned int", [](CI::Impl& i) { i.FileVersionMS.set(-2); }, [](const CI& o) { return valueText(o.Get_FileVersionMS()); },
         "4294967294", "Get_FileVersionMS() -> `4294967294`"},
        {"long long", [](CI::Impl& i) { i.TaxValue1.set(-5000000000LL); }, [](const CI& o) { return valueText(o.Get_TaxValue1()); },
         "-5000000000", "Get_TaxValue1() -> `-5000000000`"},
        {"unsigned long long", [](CI::Impl& i) { i.TagValueInt.set(-1); }, [](const CI& o) { return valueText(o.Get_TagValueInt()); },
         "18446744073709551615", "Get_TagValueInt() -> `18446744073709551615`"},
        {"double 3.0", [](CI::Impl& i) { i.Quantity.set(3.0); }, [](const CI& o) { return valueText(o.Get_Quantity()); }, "3.000000",
         "Get_Quantity() -> `3`"},
        {"double 2.5", [](CI::Impl& i) { i.BatteryVoltage.set(2.5); }, [](const CI& o) { return valueText(o.Get_BatteryVoltage()); },
         "2.500000", "Get_BatteryVoltage() -> `2.5`"},
        {"bool", [](CI::Impl& i) { i.UseIPAddress.set(true); }, [](const CI& o) { return valueText(o.Get_UseIPAddress()); }, "true",
         "Get_UseIPAddress() -> `true`"},
        {"std::string", [](CI::Impl& i) { i.StringForPrinting.set("a`b, c"); },
         [](const CI& o) { return valueText(o.Get_StringForPrinting()); }, "\"a`b, c\"", "Get_StringForPrinting() -> `a`b, c`"},
        {"empty std::string", [](CI::Impl&) {}, [](const CI& o) { return valueText(o.Get_ResultCodeDescription()); }, "\"\"",
         "Get_ResultCodeDescription() -> ``"},
        {"bytes", [](CI::Impl& i) { i.BlockData.set(Bytes{0x01, 0xAB, 0xFF}); },
         [](const CI& o) { return valueText(o.Get_BlockData()); }, "[01 AB FF]", "Get_BlockData() -> `01 AB FF`"},
        {"empty bytes", [](CI::Impl&) {}, [](const CI& o) { return valueText(o.Get_RandomSequence()); }, "[]",
         "Get_RandomSequence() -> ``"},
        {"enumeration", [](CI::Impl& i) { i.CodePage.set(1); }, [](const CI& o) { return valueText(o.Get_CodePage()); }, "enum 1",
         "Get_CodePage() -> `CODE_PAGE_RUSSIAN`"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        // A new object per shape, so the two empty shapes see the defaults and not what an earlier
        // shape stored.
        CI object("shapes");
        shape.store(implOf(object));
        testsupport::LogLines::clear();
        // Must call the getter exactly once, since the two lines counted below come from this
        // call.
        EXPECT_EQ(shape.get(object), shape.value);
        const auto messages = messagesOf("shapes");
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], shape.traced);
    }
}

// A returned text or byte array is the caller's own copy.
TEST(PropertyMembers, TextsAndBytesComeBackAsCopies) {
    CI object("copies");
    object.Set_TLVData(Bytes{0x01, 0x0A, 0xFF});
    auto bytes = object.Get_TLVData();
    // Changes only the local copy; if the getter handed out the record's own storage, the next
    // read would start with 77.
    bytes[0] = 0x77;
    EXPECT_EQ(object.Get_TLVData(), (Bytes{0x01, 0x0A, 0xFF}));
    // The hexadecimal property is a second view of the same bytes, so it must follow the value set
    // through Set_TLVData.
    EXPECT_EQ(object.Get_TLVDataHex(), "01 0A FF");
    object.Set_StringForPrinting("kept");
    auto text = object.Get_StringForPrinting();
    object.Set_StringForPrinting("changed");
    EXPECT_EQ(text, "kept");
}

// act prepares the object through a setter or the implementation, and get reads it back as text.
// Only calls through the public members add to lines.
struct SpecialRow {
    const char* what;
    std::function<void(CI&)> act;
    std::function<std::string(const CI&)> get;
    std::string value;
    std::vector<std::string> lines;  // what `act` and `get` traced, in order
};

// The rows that differ from the standard ones by data only.
TEST(PropertyMembers, TheRowsThatDifferByDataKeepTheirOwnNamesAndValues) {
    // The setter's line shows the argument as given, even where the getter answers differently:
    // DelayOnDisconnect logs `5` and reads 1. The DocumentNumber row reads the record directly,
    // hence only two lines, and 4294967295 is kept there as -1. An enumeration value without a
    // name is still returned as its number but traced as empty text. The date is 86400 * 365 * 300
    // = 9460800000 seconds before zero, which does not fit in 32 bits.
    const std::vector<SpecialRow> specials{
        {"major version", [](CI&) {}, [](const CI& o) { return valueText(o.Get_DriverMajorVersion()); }, "1",
         {"Get_DriverMajorVersion()", "Get_DriverMajorVersion() -> `1`"}},
        {"minor version", [](CI&) {}, [](const CI& o) { return valueText(o.Get_DriverMinorVersion()); }, "6",
         {"Get_DriverMinorVersion()", "Get_DriverMinorVersion() -> `6`"}},
        {"release", [](CI&) {}, [](const CI& o) { return valueText(o.Get_DriverRelease()); }, "0",
         {"Get_DriverRelease()", "Get_DriverRelease() -> `0`"}},
        {"build", [](CI&) {}, [](const CI& o) { return valueText(o.Get_DriverBuild()); }, "419",
         {"Get_DriverBuild()", "Get_DriverBuild() -> `419`"}},
        {"DelayOnDisconnect 5 reads 1", [](CI& o) { o.Set_DelayOnDisconnect(5); },
         [](const CI& o) { return valueText(o.Get_DelayOnDisconnect()); }, "1",
         {"Set_DelayOnDisconnect(`5`)", "Set_DelayOnDisconnect() ok", "Get_DelayOnDisconnect()", "Get_DelayOnDisconnect() -> `1`"}},
        {"DelayOnDisconnect 0", [](CI& o) { o.Set_DelayOnDisconnect(0); },
         [](const CI& o) { return valueText(o.Get_DelayOnDisconnect()); }, "0",
         {"Set_DelayOnDisconnect(`0`)", "Set_DelayOnDisconnect() ok", "Get_DelayOnDisconnect()", "Get_DelayOnDisconnect() -> `0`"}},
        {"signed -1 as unsigned", [](CI& o) { implOf(o).FiscalSign.set(-1); },
         [](const CI& o) { return valueText(o.Get_FiscalSign()); }, "4294967295",
         {"Get_FiscalSign()", "Get_FiscalSign() -> `4294967295`"}},
        {"unsigned setter keeps the bits", [](CI& o) { o.Set_DocumentNumber(4294967295u); },
         [](const CI& o) { return valueText(implOf(const_cast<CI&>(o)).DocumentNumber.get()); }, "-1",
         {"Set_DocumentNumber(`4294967295`)", "Set_DocumentNumber() ok"}},
        {"unnamed enumeration value", [](CI& o) { implOf(o).LDConnectionType.set(7); },
         [](const CI& o) { return valueText(o.Get_LDConnectionType()); }, "enum 7",
         {"Get_LDConnectionType()", "Get_LDConnectionType() -> ``"}},
        {"negative enumeration value", [](CI& o) { implOf(o).FinishDocumentMode.set(-1); },
         [](const CI& o) { return valueText(o.Get_FinishDocumentMode()); }, "enum -1",
         {"Get_FinishDocumentMode()", "Get_FinishDocumentMode() -> ``"}},
        {"unnamed enumeration value set", [](CI& o) { o.Set_CodePage(static_cast<CI::TCodePage>(9)); },
         [](const CI& o) { return valueText(o.Get_CodePage()); }, "enum 9",
         {"Set_CodePage(``)", "Set_CodePage() ok", "Get_CodePage()", "Get_CodePage() -> ``"}},
        {"AutoOFDExchange is AutoEoD", [](CI& o) { implOf(o).AutoEoD.store(true); },
         [](const CI& o) {
             // Read into a variable first because C++ does not fix the order in which the operands
             // of + are evaluated, and the expected lines list this getter before Get_AutoEoD.
             const auto second = valueText(o.Get_AutoOFDExchange());
             return second + " " + valueText(o.Get_AutoEoD());
         }, "true true",
         {"Get_AutoOFDExchange()", "Get_AutoOFDExchange() -> `true`", "Get_AutoEoD()", "Get_AutoEoD() -> `true`"}},
        {"a date setter", [](CI& o) { o.Set_Date(-86400LL * 365 * 300); },
         [](const CI& o) { return valueText(o.Get_Date()); }, "-9460800000",
         {"Set_Date(`-9460800000`)", "Set_Date() ok", "Get_Date()", "Get_Date() -> `-9460800000`"}},
    };
    for (const auto& special : specials) {
        SCOPED_TRACE(special.what);
        CI object("special");
        testsupport::LogLines::clear();
        special.act(object);
        EXPECT_EQ(special.get(object), special.value);
        // The whole list is compared, so an extra line fails as much as a missing one. It has to
        // come after the get above, whose lines are part of it.
        EXPECT_EQ(messagesOf("special"), special.lines);
    }
}

// True if the line shows a marker as text, as a decimal number or as hexadecimal in either byte
// order, with or without spaces.
bool holdsMarker(const std::string& line) {
    const Bytes textBytes(kTextMarker.begin(), kTextMarker.end());
    std::string upper = line;
    // The line is upper-cased so that hexadecimal written in small letters is found too. The cast
    // to unsigned char is needed because toupper is undefined for negative values other than EOF.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The number may appear as 6210279, as 5EC2E7 or, with the low byte first, as E7C25E; the text
    // marker may also appear as the hexadecimal dump of its characters.
    for (const std::string& form : {std::to_string(kMarker), std::string("5EC2E7"), std::string("5E C2 E7"),
                                    std::string("E7 C2 5E"), std::string("E7C25E"), ventrix::toHexString(textBytes, false, true),
                                    ventrix::toHexString(textBytes, false, false)})
        if (upper.find(form) != std::string::npos) return true;
    return line.find(kTextMarker) != std::string::npos;
}

// Every secret member with a marker, every log flag on and the instance at trace: the markers
// come back, and no line of any logger holds one in any form.
TEST(PropertyMembers, NoSecretMemberLetsItsValueIntoAnyLine) {
    // With a flag off, a missing line would prove nothing, so the test stops here unless every
    // flag is on.
    ASSERT_EQ(ventrix::logFlags(), ventrix::kAllLogFlags);
    CI object("secrets");
    auto& impl = implOf(object);
    testsupport::LogLines::clear();
    int setters = 0, getters = 0;
    for (const auto& row : rows()) {
        if (!row.secret) continue;
        SCOPED_TRACE(std::string(row.name));
        if (row.setMarker) {
            row.setMarker(object);
            ++setters;
        }
        // Counts each secret row, with or without a setter: 13 rows, of which 11 took a marker
        // above and two are filled below.
        ++getters;
    }
    // The two read-only secrets are written by the driver only.
    impl.EnteredTaxPassword.set(static_cast<std::int32_t>(kMarker));
    impl.ModelParamValue.set(static_cast<std::int32_t>(kMarker));
    // Reading the markers back shows they really reached the records; otherwise the search for
    // leaks could pass on defaults.
    EXPECT_EQ(object.Get_Password(), kMarker);
    EXPECT_EQ(object.Get_EnteredTaxPassword(), kMarker);
    EXPECT_EQ(object.Get_ModelParamValue(), static_cast<int>(kMarker));
    EXPECT_EQ(object.Get_PUKCode(), static_cast<int>(kMarker));
    EXPECT_EQ(object.Get_Token(), kTextMarker);
    EXPECT_EQ(object.Get_TransferBytes(), kTextMarker);
    EXPECT_EQ(object.Get_AuthData(), (Bytes{0x5E, 0xC2, 0xE7, 0x1D}));
    // read is called without a check, so a secret row must have a getter; an empty std::function
    // would throw here.
    for (const auto& row : rows())
        if (row.secret) row.read(object);
    EXPECT_EQ(setters, 11);
    EXPECT_EQ(getters, 13);
    const auto lines = testsupport::LogLines::lines();
    // At least two lines each for 11 setters, 7 getters called by name and 13 called through the
    // table, 62 in total. It is a lower bound because lines from other loggers are counted too.
    EXPECT_GE(lines.size(), 2u * (11 + 13 + 7));
    for (const auto& line : lines) EXPECT_FALSE(holdsMarker(line.message)) << line.logger << ": " << line.message;
    // These two confirm that secret members do log, in the form without a value, so the loop above
    // did not pass on silence.
    EXPECT_TRUE(testsupport::LogLines::contains('T', "Get_ModelParamValue() ok"));
    EXPECT_TRUE(testsupport::LogLines::contains('T', "Set_TransferBytes()"));
}

// The implementation's failure passes the setter after its fail line; the result of the last
// operation stays.
TEST(PropertyMembers, ASetterThatCannotConnectThrowsMinusOneAfterItsFailLine) {
    std::uint16_t closedPort = 0;
    {
        // The listener lives only in this block. It obtains a free port, and its end leaves a port
        // number on which this test no longer listens, so the connection attempt should fail.
        testsupport::LoopbackListener listener;
        closedPort = listener.port();
    }
    CI object("connect");
    object.Set_ConnectionURI("tcp://127.0.0.1:" + std::to_string(closedPort) + "?timeout=500");
    // A recognisable value that differs from the expected -1, so the check at the end can tell
    // whether the failing setter overwrote it.
    implOf(object).ResultCode.set(7);
    testsupport::LogLines::clear();
    try {
        object.Set_Connected(true);
        // Reached only if the setter returns normally, which must count as a failure.
        ADD_FAILURE() << "no exception";
    } catch (const orvanta::BadCommandResultException& failure) {
        EXPECT_EQ(failure.code(), -1);
    }
    // Connecting may log lines of its own in between, so only the first and last are fixed. The
    // copy is taken before the getters below add theirs.
    const auto messages = messagesOf("connect");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Set_Connected(`true`)");
    EXPECT_EQ(messages.back(), "Set_Connected() fail");
    EXPECT_EQ(object.Get_ResultCode(), 7);
    EXPECT_FALSE(object.Get_Connected());
}

}  // namespace
