// Port exchange settings, the clock, the modes that waiting dates, self-tests and data output
// show, the factory settings and the tables' initial values, the correction receipt, the
// factory serial number, the reboot that drops the connection, and the text of the last error.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "emulator/emulator.hpp"
#include "emulator/model/fs_commands.hpp"
#include "tests/emulator/fs/packet_host.hpp"
#include "tests/support/case_name.hpp"

namespace emubench {
namespace {

using namespace std::chrono_literals;

TEST(PortSettings, EveryTimeoutCodeRoundTripsUnchanged) {
    RegisterBench r;
    for (int code = 0; code <= 255; ++code) {
        ASSERT_EQ(hexOf(r.run("14 " + PW + "01 05 " + le(code, 1))), "14 00");
        ASSERT_EQ(hexOf(r.run("15 " + PW + "01")), "15 00 1E 05 " + le(code, 1).substr(0, 2)) << code;
    }
    // Each port keeps its own.
    EXPECT_EQ(hexOf(r.run("15 " + PW + "00")), "15 00 1E 06 64");
    EXPECT_EQ(r.result("14 " + PW + "03 05 05"), 51);
    EXPECT_EQ(r.result("15 " + PW + "03"), 51);
}

// The date and time fields of 0x11: after the operator, two firmware blocks and the state.
Bytes dateTimeOf(const Bytes& longStatus) { return Bytes(longStatus.begin() + 25, longStatus.begin() + 31); }

TEST(Clock, SetTimeAndConfirmedDateShowInTheLongStatus) {
    RegisterBench r;
    ASSERT_EQ(hexOf(r.run("21 " + PW + "0E 05 09")), "21 00");
    ASSERT_EQ(hexOf(r.run("22 " + PW + "1F 0C 17")), "22 00");
    ASSERT_EQ(hexOf(r.run("23 " + PW + "1F 0C 17")), "23 00");
    Bytes dt = dateTimeOf(r.run("11 " + PW));
    EXPECT_EQ(hexOf(Bytes(dt.begin(), dt.begin() + 5)), "1F 0C 17 0E 05");
    EXPECT_LE(dt[5] - 9, 2);
}

TEST(Clock, DateNeedsItsConfirmation) {
    RegisterBench r;
    Bytes before = dateTimeOf(r.run("11 " + PW));
    EXPECT_EQ(r.result("23 " + PW + "01 01 18"), 115);  // nothing to confirm
    ASSERT_EQ(r.result("22 " + PW + "01 01 18"), 0);
    Bytes after = dateTimeOf(r.run("11 " + PW));
    EXPECT_EQ(Bytes(before.begin(), before.begin() + 3), Bytes(after.begin(), after.begin() + 3));
    EXPECT_EQ(r.result("23 " + PW + "02 01 18"), 51);   // another date: both forgotten
    EXPECT_EQ(r.result("23 " + PW + "01 01 18"), 115);
}

TEST(Clock, MomentsThatDoNotExistAreRefused) {
    RegisterBench r;
    EXPECT_EQ(r.result("21 " + PW + "18 00 00"), 51);
    EXPECT_EQ(r.result("21 " + PW + "0C 3C 00"), 51);
    EXPECT_EQ(r.result("22 " + PW + "1F 02 18"), 51);
    EXPECT_EQ(r.result("22 " + PW + "00 01 18"), 51);
    EXPECT_EQ(r.result("22 " + PW + "01 0D 18"), 51);
    EXPECT_EQ(r.result("22 " + PW + "1D 02 18"), 0);  // 29 February 2024
}

// The mode byte of 0x10: after the operator and the two flag bytes.
std::uint8_t modeOf(RegisterBench& r) { return r.run("10 " + PW).at(5); }

// A date waiting for its confirmation shows as mode 6, a running self-test as mode 10 and a
// memory dump as data output (1); the command that ends each brings the closed day's mode 4
// back, a confirmation with another date too (which it refuses).
TEST(Modes, EachWaitShowsInTheShortStateUntilItsEnd) {
    struct Wait {
        std::string begin;
        std::uint8_t mode;
        std::string end;
        std::uint8_t endResult;
    };
    const Wait waits[] = {
        {"22 " + PW + "01 01 18", 6, "23 " + PW + "02 01 18", 51},
        {"19 " + PW + "05", 10, "2B " + PW, 0},
        {"01 " + PW + "01", 1, "03 " + PW, 0},
    };
    RegisterBench r;
    for (const Wait& wait : waits) {
        SCOPED_TRACE(wait.begin);
        ASSERT_EQ(r.result(wait.begin), 0);
        EXPECT_EQ(modeOf(r), wait.mode);
        EXPECT_EQ(r.result(wait.end), wait.endResult);
        EXPECT_EQ(modeOf(r), 4);
    }
}

TEST(Modes, InterruptingEndsADocumentRead) {
    RegisterBench r;
    r.state([](RegisterState& s) { orvanta::emulator::startTlvTransfer(s, s.fs.lastDocumentNumber); });
    EXPECT_EQ(modeOf(r), 1);
    ASSERT_EQ(r.result("03 " + PW), 0);
    EXPECT_EQ(modeOf(r), 4);
}

TEST(Resets, FactorySettingsWithoutPasswordTablesWithOne) {
    RegisterBench r;
    ASSERT_EQ(r.result("14 " + PW + "01 03 07"), 0);
    ASSERT_EQ(r.result("20 " + PW + "01"), 0);
    ASSERT_EQ(r.result("1E " + PW + "09 01 00 01 2A"), 0);
    EXPECT_EQ(hexOf(r.run("16")), "16 00");
    EXPECT_EQ(hexOf(r.run("15 " + PW + "01")), "15 00 1E 06 64");
    EXPECT_EQ(r.state([](RegisterState& s) { return s.settings.pointPosition; }), 0);
    const Bytes initial = r.run("1F " + PW + "09 01 00 01");

    ASSERT_EQ(r.result("1E " + PW + "09 01 00 01 2A"), 0);
    EXPECT_EQ(hexOf(r.run("24 " + PW)), "24 00");
    EXPECT_EQ(r.run("1F " + PW + "09 01 00 01"), initial);
    EXPECT_EQ(r.result("24 01 00 00 00"), 79);  // an operator may not
}

TEST(Receipts, TheCorrectionBitOpensACorrectionReceipt) {
    RegisterBench r;
    ASSERT_EQ(r.result("E0 " + PW), 0);
    ASSERT_EQ(hexOf(r.run("8D " + PW + "80")), "8D 00 1E");
    EXPECT_EQ(modeOf(r), 8);
    ASSERT_EQ(r.result("80 " + PW + le(1000, 5) + le(100, 5) + "01 00 00 00 00 41"), 0);
    ASSERT_EQ(r.result("85 " + PW + le(100, 5) + le(0, 5) + le(0, 5) + le(0, 5) + "00 00 00 00 00 00"), 0);
    const auto doc = r.state([](RegisterState& s) { return s.fs.documents.at(s.fs.lastDocumentNumber); });
    EXPECT_EQ(doc.type, orvanta::emulator::fs_doc::CORRECTION);
    EXPECT_EQ(doc.operationType, 1);
    EXPECT_EQ(r.result("8D " + PW + "84"), 51);
}

TEST(FactorySerial, SixteenDigitsAreTakenAnythingElseRefused) {
    RegisterBench r;
    EXPECT_EQ(hexOf(r.run("FE F5 30 30 30 30 30 30 30 30 30 30 31 32 33 34 35 36")), "FE 00");
    EXPECT_EQ(r.state([](RegisterState& s) { return s.status.serialNumber; }), 123456u);
    EXPECT_EQ(r.result("FE F5 30 30 30 30 30 30 30 30 30 30 31 32 33 34 35 41"), 51);
    EXPECT_EQ(r.result("FE F5 30 30 30 30 30 30 30 30 30 30 31 32 33 34 35"), 126);
    EXPECT_EQ(r.state([](RegisterState& s) { return s.status.serialNumber; }), 123456u);
}

struct LastError {
    std::string request;
    std::string text;
};

class ErrorText : public testing::TestWithParam<LastError> {};

TEST_P(ErrorText, TheLastErrorIsDescribed) {
    RegisterBench r;
    ASSERT_NE(r.result(GetParam().request), 0);
    Bytes a = r.run("6B");
    EXPECT_EQ(std::string(a.begin() + 2, a.end()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ErrorText,
    testing::Values(LastError{"26 " + PW + "09", "Incorrect command parameters"},
                    LastError{"1F " + PW + "63 01 00 01", "Table is undefined"},
                    LastError{"FF 3B " + PW, "Incorrect FN state"},
                    LastError{"FF 0A " + PW + "09 00 00 00", "FS no requested data"},
                    LastError{"FF 69 " + PW + "01", "Invalid marking items commands sequence"}),
    [](const auto& info) { return testsupport::caseName(info.param.text); });

TEST(Reboot, AnswersThenDropsTheConnection) {
    orvanta::emulator::EmulatorSettings settings;
    settings.framing = orvanta::emulator::Framing::V2;
    orvanta::emulator::Emulator emulator(settings);
    auto endpoint = emulator.listenTcp();
    {
        PacketHost host(endpoint.port);
        EXPECT_EQ(hexOf(host.exchange(hex("FE F3 00 00 00 00"))), "FE 00");
        EXPECT_TRUE(host.sawEnd());
    }
    auto journal = emulator.waitForJournal(0, 2s);
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->waitClosed(2s));
    EXPECT_EQ(emulator.model().with([](RegisterState& s) { return s.settings.reboots; }), 1u);
    // The register is back for the next connection (which numbers its packets on).
    PacketHost again(endpoint.port, 100);
    EXPECT_EQ(hexOf(again.exchange(hex("13 " + PW))), "13 00 1E");
}

}  // namespace
}  // namespace emubench
