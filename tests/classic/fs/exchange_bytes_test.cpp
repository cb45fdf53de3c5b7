// Raw commands through ExchangeBytes against the emulated register in both framings: hex text
// and raw characters both ways, the commands refused before sending, refusals by the register,
// and the password inside the caller's bytes kept out of every log line.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/subprocess.hpp"
#include "tools/codepage/hex_text.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;

class ExchangeBytes : public testing::TestWithParam<emu::Framing> {
protected:
    Impl& impl() { return classic.impl(); }
    int exchange(const std::string& bytes, std::int32_t conversion = 1) {
        impl().BinaryConversion.store(conversion);
        impl().TransferBytes.store(bytes);
        return classic.run("ExchangeBytes", &Impl::ExchangeBytes);
    }
    std::size_t sentCount() { return classic.device().requests().size(); }

    EmulatedClassic classic{GetParam()};
};

TEST_P(ExchangeBytes, HexTextGoesOutAndComesBackUpperCaseAndSpaced) {
    // The short state with the system administrator's password, in lower case and run together.
    ASSERT_EQ(exchange("101e000000"), 0) << impl().ResultCodeDescription.get();
    const std::string out = impl().TransferBytes.get();
    ASSERT_GT(out.size(), 6U);
    EXPECT_EQ(out.substr(0, 6), "10 00 ");
    EXPECT_EQ(out, ventrix::toHexString(ventrix::hexToBytes(out), false, true));
    EXPECT_EQ(classic.device().requests().back().request, (emu::Bytes{0x10, 0x1E, 0x00, 0x00, 0x00}));
}

TEST_P(ExchangeBytes, AnExtendedCodeHeadsTheAnswerWithTwoBytes) {
    ASSERT_EQ(exchange("FF 01 1E 00 00 00"), 0);
    EXPECT_EQ(impl().TransferBytes.get().substr(0, 9), "FF 01 00 ");
}

TEST_P(ExchangeBytes, AnAnswerWithoutDataIsItsHeadAlone) {
    ASSERT_EQ(exchange("FE 07 00 00 00 00"), 0);
    EXPECT_EQ(impl().TransferBytes.get(), "FE 00");
    ASSERT_EQ(exchange("FE 08 00 00 00 00"), 0);
}

TEST_P(ExchangeBytes, RawCharactersCarryZeroBytesBothWays) {
    ASSERT_EQ(exchange(std::string("\x10\x1E\x00\x00\x00", 5), 0), 0);
    EXPECT_EQ(classic.device().requests().back().request, (emu::Bytes{0x10, 0x1E, 0x00, 0x00, 0x00}));
    const std::string out = impl().TransferBytes.get();
    const auto answer = classic.device().requests().back().answer;
    EXPECT_EQ(out, std::string(answer.begin(), answer.end()));
    EXPECT_EQ(out.substr(0, 2), std::string("\x10\x00", 2));
}

TEST_P(ExchangeBytes, NoCommandIsRefusedBeforeAnythingIsSent) {
    const std::size_t before = sentCount();
    for (const auto& [bytes, conversion] : {std::pair<std::string, int>{"", 1}, {"", 0}, {"FF", 1}, {"zz", 1},
                                           {"\xFF", 0}}) {
        EXPECT_EQ(exchange(bytes, conversion), 126) << bytes;
        EXPECT_EQ(impl().ResultCodeDescription.get(), "Invalid command length");
        EXPECT_EQ(impl().TransferBytes.get(), bytes);
    }
    EXPECT_EQ(sentCount(), before);
}

TEST_P(ExchangeBytes, ARefusalKeepsTheCommand) {
    classic.control("fault result code=10 value=115");
    EXPECT_EQ(exchange("10 1E 00 00 00"), 115);
    EXPECT_EQ(impl().TransferBytes.get(), "10 1E 00 00 00");
}

TEST_P(ExchangeBytes, ACommandTooLongForTheLinkFails) {
    const std::string huge(70000, 'A');
    EXPECT_NE(exchange(huge), 0);
    EXPECT_EQ(impl().TransferBytes.get(), huge);
}

INSTANTIATE_TEST_SUITE_P(Framings, ExchangeBytes, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

// A password the packet framing must stuff (8F, 9F), so both its forms are looked for.
constexpr std::uint32_t kPassword = 0x3A8F9F71;

// The caller's own bytes carry the password, once as hex text and once as raw characters.
TEST(ExchangeBytesLogChild, DISABLED_SendsThePassword) {
    for (const auto framing : {emu::Framing::V1, emu::Framing::V2}) {
        emu::EmulatorSettings settings;
        settings.framing = framing;
        settings.sysAdminPassword = kPassword;
        emu::Emulator emulator(settings);
        const auto endpoint = emulator.listenTcp();
        classic_interface::Impl impl("rider");
        impl.device = createFiscalPrinter(endpoint.uri + "&timeout=3000");
        ASSERT_EQ(impl.device->nativePrinter()->connect().result, 0);
        impl.BinaryConversion.store(1);
        impl.TransferBytes.store("FF 01 71 9F 8F 3A");
        EXPECT_EQ(impl.runOperation("ExchangeBytes", [&] { impl.ExchangeBytes(); }), 0);
        impl.BinaryConversion.store(0);
        impl.TransferBytes.store("\x10\x71\x9F\x8F\x3A");
        EXPECT_EQ(impl.runOperation("ExchangeBytes", [&] { impl.ExchangeBytes(); }), 0);
    }
}

TEST(ExchangeBytesLog, NoLineShowsThePasswordOfTheCallersBytes) {
    testsupport::ProcessOptions options{{"ORVANTA_LOG_FLAGS", "every"}, {"ORVANTA_LANG", "en"}};
    options.timeoutAfter(std::chrono::seconds(60));
    const auto run = testsupport::runChildTestLogging("ExchangeBytesLogChild.DISABLED_SendsThePassword", options);
    ASSERT_TRUE(run.process.childTestPassed()) << run.process.describe();
    const std::string log = run.text + run.process.out + run.process.err;
    // The byte trace was on: the frames are there, with the password as stars.
    EXPECT_NE(log.find("** ** ** **"), std::string::npos);
    std::string joined = log;
    std::erase(joined, ' ');
    for (const char* form : {"719F8F3A", "719f8f3a", "719F839F813A", "719f839f813a", "3A8F9F71", "982490993"}) {
        EXPECT_EQ(joined.find(form), std::string::npos) << "a form of the password, " << std::strlen(form) << " long";
    }
    EXPECT_EQ(log.find("\x71\x9F\x8F\x3A"), std::string::npos) << "the password as raw text";
}

}  // namespace
}  // namespace orvanta::test
