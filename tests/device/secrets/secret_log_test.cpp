// No password reaches a log line in the clear: a whole session that sets and reads back every
// kind of password the register knows, against the emulator over TCP, TLS and a
// pseudo-terminal in both framings, with every log-flag word and through every sink. Each
// word is a fresh process, since the library reads it once.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_options.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/secret_leaks.hpp"
#include "tests/support/subprocess.hpp"
#include "tests/support/test_certs.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/logger.hpp"

namespace {

using namespace orvanta;
namespace emu = orvanta::emulator;

// Passwords of recognisable bytes, some of which the packet framing must stuff (8F, 9F).
constexpr std::uint32_t kHeadPassword = 0x3A8F9F71;     // the system administrator's
constexpr std::uint32_t kServicePassword = 0x058F9F3C;  // 0xF3
constexpr std::uint32_t kTaxPassword = 0x9F8F17A2;      // 0x65, read back by 0x69
constexpr std::uint32_t kTablePassword = 0x05E19F8F;    // table 2, row 1, field 1
constexpr std::uint32_t kSecrets[] = {kHeadPassword, kServicePassword, kTaxPassword, kTablePassword};

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The child's callback sink: every line into the file the parent reads.
void appendLine(const std::string& line) {
    if (std::FILE* f = std::fopen(env("CALLBACK_LOG"), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

emu::Endpoint openEndpoint(emu::Emulator& emulator, const std::string& transport) {
    if (transport == "pty") return emulator.openPty();
    if (transport == "tls") return emulator.listenTls({env("CERT"), env("KEY"), env("CA"), "localhost"});
    return emulator.listenTcp();
}

// One session: every password set, fiscalized with, read back, written into a table and read
// back from it. Checks compare without printing a value, so no failure message shows one.
void runSession(emu::Framing framing, const std::string& transport) {
    SCOPED_TRACE(transport + (framing == emu::Framing::V1 ? " v1" : " v2"));
    emu::EmulatorSettings settings;
    settings.framing = framing;
    settings.sysAdminPassword = kHeadPassword;
    emu::Emulator emulator(settings);
    const auto endpoint = openEndpoint(emulator, transport);
    const std::string uri = endpoint.uri + "&timeout=3000";
    NativeFiscalPrinter printer(getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri)), false, kHeadPassword);
    ASSERT_EQ(printer.connect().result, 0);

    {
        // 0xF3 goes with the current service-centre password, 0 on a fresh register.
        PasswordGuard serviceCentre(printer, 0);
        EXPECT_EQ(printer.setNewSCPassword(kServicePassword).result, 0);
    }
    EXPECT_EQ(printer.fiscalization(kTaxPassword, toWireNumber<5>(1234567890), toWireNumber<6>(7700000000)).result, 0);
    const auto fiscalizations = emulator.model().with([](emu::RegisterState& s) { return s.books.fiscalMemory.fiscalizations.size(); });
    const auto parameters = printer.readFiscalizationParametrs(static_cast<std::uint8_t>(fiscalizations));
    EXPECT_EQ(parameters.result, 0);
    EXPECT_TRUE(parameters.password == kTaxPassword);

    EXPECT_EQ(printer.writeTable(2, 1, 1, kTablePassword, 4).result, 0);
    const auto field = printer.readTable(2, 1, 1, 1, 4);
    EXPECT_EQ(field.result, 0);
    EXPECT_TRUE(field.number == kTablePassword);
    const bool serviceKept = emulator.model().with(
        [](emu::RegisterState& s) { return s.settings.tables.number(1, 1, 6) == kServicePassword; });
    EXPECT_TRUE(serviceKept);
}

TEST(SecretLogChild, DISABLED_RunsTheSession) {
    if (std::string(env("SINK")) == "callback") ventrix::installLogCallback(appendLine);
    for (const auto framing : {emu::Framing::V1, emu::Framing::V2})
        for (const char* transport : {"tcp", "tls", "pty"}) runSession(framing, transport);
}

// The log-flag word; none at all, or one that is no number, sets every bit.
constexpr int kUnset = -1;
constexpr int kNotANumber = -2;
class SecretLog : public ::testing::TestWithParam<int> {};

TEST_P(SecretLog, NoPasswordReachesALineThroughAnySink) {
    const auto& certs = testsupport::TestCerts::get();
    for (const std::string sink : {"file", "callback", "console"}) {
        // A word that is no number is reported while the library loads, which fixes the sink
        // before any callback can be installed.
        if (sink == "callback" && GetParam() == kNotANumber) continue;
        SCOPED_TRACE(sink);
        testsupport::TempDir dir;
        std::map<std::string, std::string> environment{
            {"SINK", sink}, {"CALLBACK_LOG", dir.path() + "/callback.log"}, {"ORVANTA_LANG", "en"},
            {"CERT", certs.good().cert},  {"KEY", certs.good().key},      {"CA", certs.caCert()}};
        if (GetParam() >= 0) environment["ORVANTA_LOG_FLAGS"] = std::to_string(GetParam());
        if (GetParam() == kNotANumber) environment["ORVANTA_LOG_FLAGS"] = "every";
        if (sink == "console") environment["ORVANTA_DEBUG_CONSOLE"] = "1";
        testsupport::ProcessOptions options(environment);
        options.timeoutAfter(std::chrono::seconds(60));
        auto run = testsupport::runChildTestLogging("SecretLogChild.DISABLED_RunsTheSession", options);
        ASSERT_TRUE(run.process.childTestPassed()) << run.process.describe();
        std::string log = run.text;
        if (sink == "callback") {
            std::ifstream in(dir.path() + "/callback.log", std::ios::binary);
            log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            EXPECT_EQ(run.text, "") << "the callback sink leaves the file alone";
        }
        if (sink == "console") log = run.process.err;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(testsupport::secretLeaks(log + run.process.out + run.process.err, kSecrets), "");
        // With the byte trace on, the passwords are there, as stars.
        const bool traced = GetParam() == kUnset || GetParam() == kNotANumber || (GetParam() & 1) != 0;
        EXPECT_EQ(log.find("** ** ** **") != std::string::npos, traced);
    }
}

// Bits 0 to 4 are all that the device layers read: every combination of them, and the two ways
// to set all.
INSTANTIATE_TEST_SUITE_P(EveryFlagWord, SecretLog, ::testing::Range(kNotANumber, 32), [](const auto& info) {
    if (info.param == kUnset) return std::string("Unset");
    if (info.param == kNotANumber) return std::string("NotANumber");
    return "Flags" + std::to_string(info.param);
});

}  // namespace
