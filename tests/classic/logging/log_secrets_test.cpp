// No secret of a whole classic-model session reaches a log line: the register's default
// passwords at Connect, the authorization data, the service-centre password read by ReadTable,
// a user's password and a field the register names a password written and read back through
// the table members, and an export of every table, which leaves the password fields out. Through the exported class against the emulator in
// both framings, through every sink, with every log flag and with 29; each run a fresh
// process, since the library reads its settings once. Values that are no secrets are found in
// every run, so a log that caught nothing cannot pass.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "emulator/model/table_schema.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/secret_leaks.hpp"
#include "tests/support/subprocess.hpp"
#include "tools/log/logger.hpp"

namespace orvanta::test {
namespace {

// Recognisable bytes, some of which the packet framing must stuff (8F, 9F); each within what
// its field holds (the password fields take at most 99999999).
constexpr std::uint32_t kDefaultTaxPassword = 0x9F8F17A2;    // model parameter 71
constexpr std::uint32_t kDefaultAdminPassword = 0x8F9F2B64;  // model parameter 72
constexpr std::uint32_t kServiceCentrePassword = 0x058F9F3C;  // table 1, field 6
constexpr std::uint32_t kUserPassword = 0x05E19F8F;           // table 2, row 2, field 1
constexpr std::uint32_t kNamedPassword = 0x3A8F9F71;          // a field only its name says is one
// The authorization data, four words whose bytes go in this order.
constexpr std::uint32_t kAuthData[] = {0xF4E3F2E1, 0x9F8FA5B6, 0xC7D8E9FA, 0x0B1C2D8F};
constexpr std::uint32_t kSecrets[] = {kDefaultTaxPassword, kDefaultAdminPassword, kServiceCentrePassword, kUserPassword,
                                      kNamedPassword,      kAuthData[0],          kAuthData[1],           kAuthData[2],
                                      kAuthData[3]};
// Values that are no secrets: a cash-in amount in kopecks, a property's value and the value
// of a table field that holds no password.
constexpr std::uint32_t kCashIn = 0x0A1B2C3D;
constexpr std::uint32_t kPingTime = 7654321;
constexpr std::uint32_t kPlainField = 0xBEEF;  // table 9, field 2, of two bytes

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void appendLine(const std::string& line) {
    if (std::FILE* f = std::fopen(env("CALLBACK_LOG"), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

std::vector<std::uint8_t> wireBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 24)};
}

// The emulator's tables with table 9, field 4 (a 4-byte number) named a password: no list
// knows it, only its description says so.
emu::TableStore tablesWithANamedPassword() {
    std::string schema(emu::BUILT_IN_TABLES);
    const std::string plain = "field|4|Четыре байта|";
    const auto at = schema.find(plain);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) schema.replace(at, plain.size(), "field|4|ПАРОЛЬ ДОСТУПА|");
    return emu::TableStore::parse(schema);
}

int readField(classic_interface& object, int table, int row, int field) {
    object.Set_TableNumber(table);
    object.Set_RowNumber(row);
    object.Set_FieldNumber(field);
    return object.ReadTable();
}

// One session; checks compare without printing a value, so no failure message shows one.
void runSession(emu::Framing framing, const std::string& directory) {
    SCOPED_TRACE(emu::framingName(framing));
    EmulatedDevice reg(framing);
    reg.emulator().model().with([](emu::RegisterState& s) {
        s.model.taxPassword = kDefaultTaxPassword;
        s.model.adminPassword = kDefaultAdminPassword;
        s.settings.tables = tablesWithANamedPassword();
        s.settings.tables.set(1, 1, 6, wireBytes(kServiceCentrePassword));
    });
    classic_interface object("sweep");
    object.Set_ConnectionURI(reg.uri());
    ASSERT_EQ(object.Connect(), 0) << object.Get_ResultCodeDescription();

    std::vector<std::uint8_t> authData;
    for (const auto word : kAuthData)
        for (const auto b : wireBytes(word)) authData.push_back(b);
    object.Set_AuthData(authData);
    EXPECT_EQ(object.Authorization(), 0) << object.Get_ResultCodeDescription();

    EXPECT_EQ(readField(object, 1, 1, 6), 0) << object.Get_ResultCodeDescription();
    EXPECT_TRUE(object.Get_ValueOfFieldInteger() == static_cast<int>(kServiceCentrePassword));

    object.Set_TableNumber(9);
    object.Set_RowNumber(1);
    object.Set_FieldNumber(2);
    object.Set_ValueOfFieldInteger(static_cast<int>(kPlainField));
    EXPECT_EQ(object.WriteTable(), 0) << object.Get_ResultCodeDescription();

    // Written and read back with the table and field set first.
    object.Set_TableNumber(2);
    object.Set_RowNumber(2);
    object.Set_FieldNumber(1);
    object.Set_ValueOfFieldInteger(static_cast<int>(kUserPassword));
    EXPECT_EQ(object.WriteTable(), 0) << object.Get_ResultCodeDescription();
    object.Set_ValueOfFieldInteger(0);
    EXPECT_EQ(object.ReadTable(), 0) << object.Get_ResultCodeDescription();
    EXPECT_TRUE(object.Get_ValueOfFieldInteger() == static_cast<int>(kUserPassword));

    // The register's description names it a password once it has been read.
    object.Set_TableNumber(9);
    object.Set_RowNumber(1);
    object.Set_FieldNumber(4);
    EXPECT_EQ(object.GetFieldStruct(), 0) << object.Get_ResultCodeDescription();
    object.Set_ValueOfFieldInteger(static_cast<int>(kNamedPassword));
    EXPECT_EQ(object.WriteTable(), 0) << object.Get_ResultCodeDescription();
    object.Set_ValueOfFieldInteger(0);
    EXPECT_EQ(object.ReadTable(), 0) << object.Get_ResultCodeDescription();
    EXPECT_TRUE(object.Get_ValueOfFieldInteger() == static_cast<int>(kNamedPassword));

    // Every field out to a file but the password fields.
    object.Set_FileName(directory + "/tables-" + emu::framingName(framing) + ".txt");
    EXPECT_EQ(object.ExportTables(), 0) << object.Get_ResultCodeDescription();
    const bool kept = reg.emulator().model().with([](emu::RegisterState& s) {
        return s.settings.tables.number(1, 1, 6) == kServiceCentrePassword && s.passwords.operators[1] == kUserPassword &&
               s.settings.tables.number(9, 1, 4) == kNamedPassword;
    });
    EXPECT_TRUE(kept);

    EXPECT_EQ(object.OpenSession(), 0) << object.Get_ResultCodeDescription();
    object.Set_Summ1(kCashIn);
    EXPECT_EQ(object.CashIncome(), 0) << object.Get_ResultCodeDescription();
    object.Set_PingTime(static_cast<int>(kPingTime));
    EXPECT_EQ(object.Disconnect(), 0);
}

TEST(ClassicSecretSweepChild, DISABLED_RunsTheSessions) {
    if (std::string(env("SINK")) == "callback") ventrix::installLogCallback(appendLine);
    for (const auto framing : {emu::Framing::V1, emu::Framing::V2}) runSession(framing, env("WORK_DIR"));
}

// The log-flag word: unset (every bit) or 61 (every bit but one trace line per transfer).
class ClassicSecretSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(ClassicSecretSweep, NoSecretReachesALineThroughAnySink) {
    for (const std::string sink : {"file", "callback", "console"}) {
        SCOPED_TRACE(sink);
        testsupport::TempDir dir;
        std::map<std::string, std::string> environment{
            {"SINK", sink}, {"CALLBACK_LOG", dir.file("callback.log")}, {"WORK_DIR", dir.path()}, {"ORVANTA_LANG", "en"}};
        if (*GetParam() != '\0') environment["ORVANTA_LOG_FLAGS"] = GetParam();
        if (sink == "console") environment["ORVANTA_DEBUG_CONSOLE"] = "1";
        testsupport::ProcessOptions options(environment);
        options.timeoutAfter(std::chrono::seconds(120));
        auto run = testsupport::runChildTestLogging("ClassicSecretSweepChild.DISABLED_RunsTheSessions", options);
        ASSERT_TRUE(run.process.childTestPassed()) << run.process.describe().substr(0, 4000);
        std::string log = run.text;
        if (sink == "callback") log = testsupport::readFile(dir.file("callback.log"));
        if (sink == "console") log = run.process.err;
        EXPECT_EQ(testsupport::secretLeaks(log + run.process.out + run.process.err, kSecrets), "");
        for (const std::uint32_t control : {kCashIn, kPingTime, kPlainField})
            EXPECT_NE(testsupport::secretLeaks(log, std::vector<std::uint32_t>{control}), "") << control;
        EXPECT_NE(log.find("** ** ** **"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(FlagWords, ClassicSecretSweep, ::testing::Values("", "61"),
                         [](const auto& info) { return *info.param == '\0' ? std::string("Unset") : "Flags" + std::string(info.param); });

}  // namespace
}  // namespace orvanta::test
