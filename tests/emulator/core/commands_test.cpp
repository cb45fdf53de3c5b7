// The dispatcher and the identity and status commands, one exchange per row.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/emulator/core/endpoints.hpp"

namespace emutest {
namespace {

using orvanta::emulator::EmulatorSettings;

// Appends the characters without a terminating zero, as the answers carry text up to their end.
Bytes text(const Bytes& head, const std::string& s) {
    Bytes b = head;
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// The emulator is declared before the host because the host's initializer already uses it; members
// are destroyed in reverse, so the connection goes first. Each test gets a fresh pair.
class Commands : public testing::Test {
protected:
    Emulator emulator;
    RawHost host = connectTo(emulator.listenTcp());
};

TEST_F(Commands, EachRequestGetsItsAnswer) {
    struct Row {
        const char* what;
        const char* request;
        Bytes answer;
    };
    // Requests carry the code, then a four-byte password with the low byte first: 63 00 00 00 is
    // 99. A success answers the code and 00, a refusal the code and an error number. Extended
    // commands that start with FF repeat both code bytes in the answer, those that start with FE
    // only the first.
    const Row rows[] = {
        {"beep, operator 1", "13 01 00 00 00", hex("13 00 01")},
        {"beep, operator 5", "13 05 00 00 00", hex("13 00 05")},
        {"beep, administrator", "13 1D 00 00 00", hex("13 00 1D")},
        {"beep, system administrator", "13 1E 00 00 00", hex("13 00 1E")},
        {"wrong password", "13 63 00 00 00", hex("13 4F")},
        {"password cut short", "13 01 00", hex("13 7E")},
        {"unknown command", "A5 01 00 00 00", hex("A5 37")},
        {"unknown extended command", "FF 77 1E 00 00 00", hex("FF 77 37")},
        {"lone extended prefix", "FF", hex("FF 7E")},
        {"unknown service command", "FE 99 00 00 00 00", hex("FE 37")},
        {"loader version", "FE EC 00 00 00 00", hex("FE 00 69 00 00 00")},
        {"short status", "10 1E 00 00 00", hex("10 00 1E 80 02 04 00 00 F0 C8 00 00 00 00 00 00")},
        {"short status, bad password", "10 02 01 00 00", hex("10 4F")},
        {"model parameters",
         "F7 01",
         hex("F7 00 5A A0 40 07 20 6C 00 00 0C 18 01 0C 10 00 00 00 00 00 00 1E 00 00 00 00 06 FF 00 40 40 B6 03"
             " 12 13 00 00 00")},
        {"model parameters, other kind", "F7 02", hex("F7 33")},
        {"model parameters, no kind", "F7", hex("F7 7E")},
        {"device model", "FC", text(hex("FC 00 00 00 01 0E 00 00"), "ORVANTA EMULATOR")},
        {"error text of 79", "6B 4F", text(hex("6B 00"), "Invalid password")},
        {"error text of an unlisted code", "6B C8", text(hex("6B 00"), "Unknown error")},
    };
    // All rows share one connection and one register, so each also shows that the refusals before
    // it left the link usable.
    for (const auto& row : rows) EXPECT_EQ(host.v1Exchange(hex(row.request)), row.answer) << row.what;
}

// The wrong password leaves 0x4F as the last result. Asking twice shows that a successful 0x6B
// does not overwrite it with its own 00, and the good beep then does replace it.
TEST_F(Commands, ErrorTextWithoutArgumentNamesTheLastResult) {
    EXPECT_EQ(host.v1Exchange(hex("13 63 00 00 00")), hex("13 4F"));
    EXPECT_EQ(host.v1Exchange(hex("6B")), text(hex("6B 00"), "Invalid password"));
    EXPECT_EQ(host.v1Exchange(hex("6B")), text(hex("6B 00"), "Invalid password"));  // 0x6B leaves it
    EXPECT_EQ(host.v1Exchange(hex("13 01 00 00 00")), hex("13 00 01"));
    EXPECT_EQ(host.v1Exchange(hex("6B")), text(hex("6B 00"), "No errors"));
}

TEST_F(Commands, LongStatusCarriesTheRegisterClockAndSerialNumber) {
    // The clock is read on both sides of the exchange, so the register's own reading lies between
    // the two.
    std::time_t before = std::time(nullptr);
    Bytes a = host.v1Exchange(hex("11 01 00 00 00"));
    std::time_t after = std::time(nullptr);
    // Fatal on failure, because the checks below index as far as byte 35.
    ASSERT_EQ(a.size(), 52u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 3), hex("11 00 01"));
    EXPECT_EQ(a[15], 0x04);  // mode: shift closed
    std::tm day{};
    localtime_r(&before, &day);
    std::tm dayAfter{};
    localtime_r(&after, &dayAfter);
    // If midnight fell between the two readings, either date could be right, so the date is
    // compared only when both give the same day.
    if (day.tm_mday == dayAfter.tm_mday) {
        EXPECT_EQ(a[25], day.tm_mday);
        // tm_mon counts from 0 and the register's month from 1.
        EXPECT_EQ(a[26], day.tm_mon + 1);
        // tm_year counts from 1900, so taking 100 off leaves the years since 2000, which fit the
        // single byte.
        EXPECT_EQ(a[27], day.tm_year - 100);
    }
    EXPECT_EQ(Bytes(a.begin() + 32, a.begin() + 36), hex("4E 61 BC 00"));  // 12345678
}

TEST(CommandsPasswords, ConfiguredPasswordsReplaceTheFactoryOnes) {
    EmulatorSettings s;
    s.operatorPassword = 7;
    s.sysAdminPassword = 99;
    Emulator emulator(s);
    RawHost host = connectTo(emulator.listenTcp());
    // The answer names the user and not the password: 7 gives operator 1, and 99 below gives 0x1E,
    // the system administrator.
    EXPECT_EQ(host.v1Exchange(hex("13 07 00 00 00")), hex("13 00 01"));
    EXPECT_EQ(host.v1Exchange(hex("13 63 00 00 00")), hex("13 00 1E"));
    // The factory passwords 1 and 30 must stop working, not merely be joined by the new ones.
    EXPECT_EQ(host.v1Exchange(hex("13 01 00 00 00")), hex("13 4F"));
    EXPECT_EQ(host.v1Exchange(hex("13 1E 00 00 00")), hex("13 4F"));
    Bytes model = host.v1Exchange(hex("F7 01"));
    ASSERT_GE(model.size(), 25u);
    // These four bytes hold the system administrator's password, low byte first: 99 is 0x63, where
    // the default register has 1E.
    EXPECT_EQ(Bytes(model.begin() + 21, model.begin() + 25), hex("63 00 00 00"));
}

TEST(CommandsModel, TestsMayReshapeTheRegister) {
    Emulator emulator;
    // The state is changed through with() before the host connects, so the first request already
    // sees it.
    emulator.model().with([](orvanta::emulator::RegisterState& s) {
        s.status.mode = 0x02;
        s.model.tablesSent = 2;
    });
    RawHost host = connectTo(emulator.listenTcp());
    // Byte 5 of the short status is the mode, 04 on a fresh register. at() throws on a shorter
    // answer, where plain indexing would read past its end.
    EXPECT_EQ(host.v1Exchange(hex("10 01 00 00 00")).at(5), 0x02);
    // The default answer has 38 bytes; with two tables sent it has 35.
    EXPECT_EQ(host.v1Exchange(hex("F7 01")).size(), 35u);
}

// Every code the register could be sent, cut short or followed by too much, under the right
// password: each gets an answer that carries its code, never a crash or silence.
TEST(CommandsMalformed, EveryCodeAtEveryLengthIsAnswered) {
    // The dispatcher is called directly, with no socket between. One model serves all requests, so
    // whatever state a command leaves is what the following ones meet.
    orvanta::emulator::RegisterModel model;
    orvanta::emulator::Faults faults;
    orvanta::emulator::Dispatcher dispatcher(model, faults);
    const orvanta::emulator::ConnectionTraits traits{true, true};
    std::vector<Bytes> heads;
    // Each byte value is tried alone and as the second byte after FE and FF, which makes 768
    // heads.
    for (int code = 0; code <= 0xFF; ++code) {
        heads.push_back({static_cast<std::uint8_t>(code)});
        heads.push_back({0xFE, static_cast<std::uint8_t>(code)});
        heads.push_back({0xFF, static_cast<std::uint8_t>(code)});
    }
    for (const Bytes& head : heads) {
        Bytes request = head;
        // The system administrator's password, 30, low byte first, so that complete requests get
        // past the password check and reach the command itself.
        for (std::uint8_t b : {0x1E, 0x00, 0x00, 0x00}) request.push_back(b);
        // Length 1 cuts a two-byte head in half, the next ones cut the password, and the longest
        // adds 40 bytes after it. The request only grows, filled by a fixed formula, so each
        // shorter length is a prefix of the longer ones and a failure can be repeated.
        for (std::size_t length = 1; length <= head.size() + 4 + 40; ++length) {
            while (request.size() < length) request.push_back(static_cast<std::uint8_t>(request.size() * 37));
            const Bytes sent(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(length));
            const auto ex = dispatcher.execute(sent, traits);
            // Fatal on failure, because the next check reads the first byte of the answer.
            ASSERT_FALSE(ex.answer.empty()) << orvanta::emulator::toHex(sent);
            EXPECT_EQ(ex.answer[0], sent[0]) << orvanta::emulator::toHex(sent);
        }
    }
}

}  // namespace
}  // namespace emutest
