// Every row of the catalogue through the generated records and accessors: the counts the
// model is specified with, each standard setter on its own, the read-only rows nothing writes,
// the defaults that are not zero, the version constants and the second name.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "tests/support/property_values.hpp"

namespace {

using Impl = classic_interface::Impl;

using testsupport::distinctValue;
using testsupport::valueText;

// One catalogue row as plain data. The text fields are views of string literals made by the row
// macro, so they stay valid for the whole run and may serve as map keys.
struct Row {
    std::string_view name, record, storage, exposed, access;
    bool storedOnly;
    std::string_view getter, setter;
    bool secret;
    int jsonrpc;
    std::string_view c;
    std::function<std::string(const Impl&)> read;   // null without a getter
    std::function<void(Impl&, int)> write;          // a distinct value through a standard setter
};

// The getter word of a row is pasted onto ROW_READ_, so a row named Department with getter std
// becomes a lambda that calls Get_Department(). A new word in that column needs a macro of its own
// here, or the table does not compile.
#define ROW_READ_std(name) [](const Impl& impl) { return valueText(impl.Get_##name()); }
#define ROW_READ_special(name) ROW_READ_std(name)
#define ROW_READ_none(name) nullptr
// The value to write is made from what the getter gives at that moment, so its type follows the
// getter's. A row with setter std therefore needs a getter that compiles as well.
#define ROW_WRITE_std(name) [](Impl& impl, int i) { impl.Set_##name(distinctValue(impl.Get_##name(), i)); }
// A setter that is not standard gets a null write, and the loops below skip it on that ground.
#define ROW_WRITE_special(name) nullptr
#define ROW_WRITE_none(name) nullptr
// Has to be defined before the include below, where each row expands to one Row and its trailing
// comma. The columns with # are kept as text, while storedOnly, secret and jsonrpc are passed on
// as values and must be valid expressions.
#define ORVANTA_PROPERTY(name, record, storage, exposed, access, storedOnly, getter, setter, secret, jsonrpc, c) \
    Row{#name, #record, #storage, #exposed, #access, storedOnly, #getter, #setter, secret, jsonrpc, #c,          \
        ROW_READ_##getter(name), ROW_WRITE_##setter(name)},
const std::vector<Row>& rows() {
    // Built on the first call and kept, so every caller walks the same rows in the order of the
    // include.
    static const std::vector<Row> all{
#include "catalogue/property_rows.inc"
    };
    return all;
}
#undef ORVANTA_PROPERTY

struct Operation {
    std::string_view name, shape, body;
    int jsonrpc;
    bool c;
};
// The same technique as for the properties: name, shape and body become text, so an operation
// without a body is recognised by comparing with "none".
#define ORVANTA_OPERATION(name, shape, body, jsonrpc, c) Operation{#name, #shape, #body, jsonrpc, c},
const std::vector<Operation> operations{
#include "catalogue/operation_rows.inc"
};
#undef ORVANTA_OPERATION

template <typename Pred>
int count(Pred pred) {
    int n = 0;
    for (const auto& row : rows()) n += pred(row) ? 1 : 0;
    return n;
}

// Reads through the getters, not the records, and turns each value into text so that properties of
// different types fit one map. A row without a getter has no entry, and at() with its name would
// throw.
std::map<std::string_view, std::string> snapshot(const Impl& impl) {
    std::map<std::string_view, std::string> values;
    for (const auto& row : rows())
        if (row.read) values[row.name] = row.read(impl);
    return values;
}

// The figures are those the model is specified with, not counted from the catalogue.
TEST(CatalogueRows, HoldTheSpecifiedCounts) {
    // Rows that point to another record are left out, so the figures built on this count records
    // and not names.
    auto owns = [](const Row& r) { return r.record == "self"; };
    EXPECT_EQ(count(owns), 752);
    // The six figures add up to the 752 above: 458 + 65 + 5 + 108 + 112 + 4. A property added to
    // the model changes both its storage figure and the total.
    const std::map<std::string_view, int> byStorage{{"i32", 458}, {"i64", 65}, {"f64", 5}, {"bool", 108}, {"str", 112}, {"bytes", 4}};
    for (const auto& [storage, expected] : byStorage) {
        const auto wanted = storage;  // a structured binding cannot be captured before C++20's fix in clang 16
        EXPECT_EQ(count([&](const Row& r) { return owns(r) && r.storage == wanted; }), expected) << storage;
    }
    // The three kinds of access also make 752, as 560 + 191 + 1, which leaves no room for a row
    // with a fourth kind.
    EXPECT_EQ(count([&](const Row& r) { return owns(r) && r.access == "rw"; }), 560);
    EXPECT_EQ(count([&](const Row& r) { return owns(r) && r.access == "ro"; }), 191);
    EXPECT_EQ(count([&](const Row& r) { return owns(r) && r.access == "internal"; }), 1);
    EXPECT_EQ(count([](const Row& r) { return r.access == "internal" && r.name == "ComPath"; }), 1);
    EXPECT_EQ(count([](const Row& r) { return r.storedOnly && r.access == "rw"; }), 332);
    EXPECT_EQ(count([](const Row& r) { return r.storedOnly && r.access == "ro"; }), 106);
    // From here the whole table is counted, rows without a record of their own included, which is
    // how a figure can be higher than 752.
    EXPECT_EQ(count([](const Row& r) { return r.getter != "none"; }), 756);
    EXPECT_EQ(count([](const Row& r) { return r.setter != "none"; }), 561);
    EXPECT_EQ(count([](const Row& r) { return r.secret && r.getter != "none"; }), 13);
    EXPECT_EQ(count([](const Row& r) { return r.secret && r.setter != "none"; }), 11);
    EXPECT_EQ(count([](const Row& r) { return r.jsonrpc != 0; }), 752);
    EXPECT_EQ(count([](const Row& r) { return r.c == "get" || r.c == "get_set"; }), 755);
    EXPECT_EQ(count([](const Row& r) { return r.c == "set" || r.c == "get_set"; }), 560);

    int withBody = 0, notSupported = 0, positions = 0, aliases = 0, cFunctions = 0;
    for (const auto& op : operations) {
        // The four irregular members have another shape and drop out here: 398 operations less 4
        // leaves 394, which is 185 with a body plus 209 without.
        if (op.shape != "int") continue;
        (op.body == "none" ? notSupported : withBody) += 1;
        positions += op.jsonrpc != 0;
        // An alias is an operation whose body column names some operation other than itself.
        // "none" differs from the name too, so it has to be excluded first.
        aliases += op.body != "none" && op.body != op.name;
        cFunctions += op.c;
    }
    EXPECT_EQ(withBody, 185);
    EXPECT_EQ(notSupported, 209);
    EXPECT_EQ(positions, 394);
    EXPECT_EQ(aliases, 3);
    EXPECT_EQ(cFunctions, 392);
    EXPECT_EQ(operations.size(), 398u) << "with the four irregular members";
}

// Each standard setter, given a value its property does not hold, changes its own getter and
// no other, and reports exactly one touch under its own name and no change.
TEST(CatalogueRows, EveryStandardSetterChangesOnlyItsOwnGetter) {
    int i = 0, checked = 0;
    for (const auto& row : rows()) {
        // Advances for skipped rows as well, so the number handed to the setter is the row's place
        // in the table, starting at 1.
        ++i;
        if (!row.write) continue;
        SCOPED_TRACE(std::string(row.name));
        // A new object for each row keeps the write of one row out of the snapshots of the next.
        auto impl = std::make_unique<Impl>();
        std::vector<std::string> touched, changed;
        impl->setPropertyTouchedCallback([&](const std::string& name) { touched.push_back(name); });
        impl->setPropertyChangedCallback([&](const std::string& name) { changed.push_back(name); });
        // The callbacks are already installed, so a getter that reported a touch would also break
        // the expectation of exactly one touch.
        const auto before = snapshot(*impl);
        row.write(*impl, i);
        const auto after = snapshot(*impl);
        EXPECT_EQ(touched, std::vector<std::string>{std::string(row.name)});
        EXPECT_TRUE(changed.empty());
        // Both snapshots hold the same names, so at() finds each one. Two getters over one record
        // would fail here if that record had a standard setter, since both would change.
        for (const auto& [name, value] : after)
            if (name == row.name) EXPECT_NE(value, before.at(name)) << "its own getter";
            else EXPECT_EQ(value, before.at(name)) << "the getter of " << name;
        ++checked;
    }
    // Without this floor the test would pass on an empty table or on one where each row was
    // skipped.
    EXPECT_GT(checked, 500);
}

// Nothing but their records' defaults: read-only rows that no operation writes read their
// default even after every standard setter has run.
TEST(CatalogueRows, StoredOnlyReadOnlyRowsReadTheirDefault) {
    auto impl = std::make_unique<Impl>();
    // Taken from the same object before any write, so the comparison below needs no list of
    // defaults.
    const auto fresh = snapshot(*impl);
    int i = 0;
    for (const auto& row : rows())
        if (row.write) row.write(*impl, ++i);
    const auto after = snapshot(*impl);
    for (const auto& row : rows()) {
        if (!(row.storedOnly && row.access == "ro")) continue;
        EXPECT_EQ(after.at(row.name), fresh.at(row.name)) << row.name;
    }
    // Comparing with the fresh snapshot cannot show that a default itself is wrong, so one default
    // other than zero and one zero are also checked as literals.
    EXPECT_EQ(after.at("ModelParamCount"), "84");
    EXPECT_EQ(after.at("IBMStatusByte1"), "0");
}

// The defaults other than 0, false and empty, as the model gives them; the passwords and
// addresses are the library's settings.
TEST(CatalogueRows, NonTrivialDefaultsReadBack) {
    // The values are written as valueText gives them: strings keep their quotes and flags are
    // words. The four version numbers 1, 6, 0 and 419 must agree with the text 1.6.0.419.
    const std::map<std::string_view, std::string> expected{
        {"AutoSensorValues", "true"}, {"BaudRate", "1"}, {"CheckFMConnection", "true"}, {"CommandRetryCount", "3"},
        {"ComputerName", "\"192.168.137.111\""}, {"ConnectionTimeout", "15000"},
        {"ConnectionURI", "\"serial://COM0?baudrate=4800&timeout=15000\""}, {"Denominator", "1"},
        {"DriverVersion", "\"1.6.0.419\""}, {"EnableVantoriMarkCompatibility", "true"}, {"FeedLineCount", "3"},
        {"FontType", "1"}, {"ICSPollPeriod", "60"}, {"IPAddress", "\"192.168.137.111\""}, {"LineSwapBytes", "true"},
        {"ModelParamCount", "84"}, {"Numerator", "1"}, {"OFDPollPeriod", "30"}, {"OFDPort", "19082"},
        {"OFDReadTimeout", "10000"}, {"OFDServer", "\"\""}, {"Password", "1"}, {"PayDepartment", "15"},
        {"RealPayDepartment", "1"}, {"RequestErrorDescription", "true"}, {"SearchTimeout", "200"},
        {"SysAdminPassword", "30"}, {"TCPConnectionTimeout", "2000"}, {"TCPPort", "7778"}, {"Timeout", "15000"},
        {"UseReceiptRibbon", "true"}, {"WaitForPrintingDelay", "1000"}, {"WaitForPrintingTimeout", "300000"},
        {"DriverMajorVersion", "1"}, {"DriverMinorVersion", "6"}, {"DriverRelease", "0"}, {"DriverBuild", "419"},
        {"AutoEoD", "false"}, {"AutoOFDExchange", "false"}, {"DelayOnDisconnect", "0"}};
    auto impl = std::make_unique<Impl>();
    const auto values = snapshot(*impl);
    for (const auto& [name, value] : expected) EXPECT_EQ(values.at(name), value) << name;
    // ComPath has no getter and so no entry in the snapshot, which is why its record is read
    // directly.
    EXPECT_EQ(impl->ComPath.get(), "COM0") << "the record without accessor";
    // Every other getter gives 0, false or empty.
    for (const auto& [name, value] : values) {
        if (expected.contains(name)) continue;
        // Zero has a text for each kind of value, such as 0.000000 for a double, [] for bytes and
        // enum 0 for an enumeration. A property given another default has to be added to the list
        // above, or it fails here.
        EXPECT_TRUE(value == "0" || value == "0.000000" || value == "false" || value == "\"\"" || value == "[]" ||
                    value == "enum 0")
            << name << " = " << value;
    }
}

TEST(CatalogueRows, UnsignedAccessorsKeepTheBitPattern) {
    auto impl = std::make_unique<Impl>();
    // The largest 32-bit unsigned number has all bits set, which the signed record holds as -1.
    // The getter converts it back, so nothing is lost on the way.
    impl->Set_DocumentNumber(4294967295u);
    EXPECT_EQ(impl->DocumentNumber.storedValue(), -1);
    EXPECT_EQ(impl->Get_DocumentNumber(), 4294967295u);
    // The other direction: the record is written as signed and only the getter makes it unsigned.
    impl->FiscalSign.set(-1);
    EXPECT_EQ(impl->Get_FiscalSign(), 4294967295u);
    // The same rule at 64 bits, where a conversion through a 32-bit type would give 4294967295 on
    // the way back.
    impl->Set_TagValueInt(18446744073709551615ull);
    EXPECT_EQ(impl->TagValueInt.storedValue(), -1);
    EXPECT_EQ(impl->Get_TagValueInt(), 18446744073709551615ull);
    impl->Set_LDConnectionType(static_cast<classic_interface::TConnectionType>(9));
    EXPECT_EQ(impl->LDConnectionType.storedValue(), 9) << "a number without enumerator is kept";
    impl->Set_CodePage(classic_interface::CODE_PAGE_KAZAKH_UNICODE);
    EXPECT_EQ(impl->Get_CodePage(), classic_interface::CODE_PAGE_KAZAKH_UNICODE);
}

TEST(CatalogueRows, VersionConstantsWhateverHasBeenWritten) {
    auto impl = std::make_unique<Impl>();
    for (const auto& row : rows())
        if (row.write) row.write(*impl, 1);
    EXPECT_EQ(impl->Get_DriverMajorVersion(), 1u);
    EXPECT_EQ(impl->Get_DriverMinorVersion(), 6u);
    EXPECT_EQ(impl->Get_DriverRelease(), 0u);
    EXPECT_EQ(impl->Get_DriverBuild(), 419u);
    EXPECT_EQ(impl->Get_DriverVersion(), "1.6.0.419");
}

TEST(CatalogueRows, TheSecondNameReadsTheRecordOfTheFirst) {
    auto impl = std::make_unique<Impl>();
    std::vector<std::string> touched;
    impl->setPropertyTouchedCallback([&](const std::string& name) { touched.push_back(name); });
    // Writes the record itself, then reads it under both names. The only touch carries the
    // record's name, so a callback never hears of AutoOFDExchange here.
    impl->AutoEoD.store(true);
    EXPECT_TRUE(impl->Get_AutoOFDExchange());
    EXPECT_TRUE(impl->Get_AutoEoD());
    EXPECT_EQ(touched, std::vector<std::string>{"AutoEoD"});
}

TEST(CatalogueRows, DelayOnDisconnectIsAFlagPassedAsAnInteger) {
    auto impl = std::make_unique<Impl>();
    // Any number other than zero is kept as true and reads back as 1, so neither the 5 nor the
    // sign of -7 survives.
    impl->Set_DelayOnDisconnect(5);
    EXPECT_EQ(impl->Get_DelayOnDisconnect(), 1);
    impl->Set_DelayOnDisconnect(-7);
    EXPECT_EQ(impl->Get_DelayOnDisconnect(), 1);
    impl->Set_DelayOnDisconnect(0);
    EXPECT_EQ(impl->Get_DelayOnDisconnect(), 0);
}

}  // namespace
