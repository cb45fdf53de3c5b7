// The control channel: knob lines, journal lines, and the socket that carries them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "emulator/control/control_server.hpp"
#include "emulator/session/faults.hpp"
#include "tests/emulator/core/endpoints.hpp"

namespace emutest {
namespace {

using orvanta::emulator::ControlCommands;
using orvanta::emulator::ControlServer;

std::string emulatorReadme() {
    std::ifstream in(std::string(ORVANTA_EMULATOR_SOURCES) + "/README.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The system administrator's shift opening and sale of 1 x 1.00, in the byte framing.
const Bytes OPEN_SHIFT = hex("E0 1E 00 00 00");
Bytes saleRequest() {
    Bytes sale = hex("80 1E 00 00 00 E8 03 00 00 00 64 00 00 00 00 01 00 00 00 00");
    sale.resize(sale.size() + 40, 0);
    return sale;
}

// One receipt of that sale, closed with 2.00 cash: 1.00 change.
void sellAReceipt(const RawHost& host) {
    Bytes close = hex("85 1E 00 00 00 C8 00 00 00 00");
    close.resize(close.size() + 15 + 2 + 4 + 40, 0);
    EXPECT_EQ(host.v1Exchange(saleRequest()), hex("80 00 1E"));
    EXPECT_EQ(host.v1Exchange(close), hex("85 00 1E 64 00 00 00 00"));
}

TEST(ControlCommands, KnobLinesAreParsedOrRefused) {
    Emulator emulator;
    ControlCommands control(emulator);
    struct Row {
        const char* line;
        const char* reply;
    };
    const Row rows[] = {
        {"fault result code=13 value=80", "OK\n"},
        {"fault v2-noise code=all sticky bytes=0055", "OK\n"},
        {"fault delay code=FF01 once value=20\r", "OK\n"},
        {"fault teleport", "ERROR unknown fault: teleport\n"},
        {"fault", "ERROR missing fault name\n"},
        {"fault result code=xyz", "ERROR bad argument: code=xyz\n"},
        {"fault result value=1.5", "ERROR bad argument: value=1.5\n"},
        {"fault answer bytes=1", "ERROR bad argument: bytes=1\n"},
        {"launch", "ERROR unknown command: launch\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(control.execute(row.line), row.reply) << row.line;
    EXPECT_EQ(control.execute("faults"),
              "result code=13 once value=80\n"
              "v2-noise code=all sticky bytes=0055\n"
              "delay code=FF01 once value=20\n"
              "END\n");
    EXPECT_EQ(control.execute("clear"), "OK\n");
    EXPECT_EQ(control.execute("faults"), "END\n");
}

TEST(ControlCommands, RequestsAndEventsListWhatTheEmulatorSaw) {
    Emulator emulator;
    ControlCommands control(emulator);
    RawHost host = connectTo(emulator.listenTcp());
    host.send(hex("02 01 FC 00"));
    EXPECT_EQ(host.read(1), hex("15"));
    EXPECT_EQ(host.v1Exchange(hex("13 1E 00 00 00")), hex("13 00 1E"));
    EXPECT_EQ(control.execute("requests"),
              "conn=0 code=13 password=30 seq=- executed result=0 request=131E000000 answer=13001E\nEND\n");
    EXPECT_EQ(control.execute("events"), "conn=0 bad LRC\nEND\n");
}

// The storage's item of 1 x 1.00 (operation type `op`) and its closing with `cash` kopecks.
Bytes fsItem(const std::string& op) {
    return hex("FF 46 1E 00 00 00 " + op + " 40 42 0F 00 00 00 64 00 00 00 00 FF FF FF FF FF FF FF FF FF FF 01 01 04 01 41");
}
Bytes fsClose(const std::string& cash) {
    Bytes close = hex("FF 45 1E 00 00 00 " + cash);
    close.resize(close.size() + 15 * 5 + 1 + 6 * 5, 0);
    close.push_back(0x01);
    return close;
}

// Receipts the storage's 0xFF45 closes are listed too, under the storage's document number:
// one begun by 0xFF46 alone, and one 0x8D opened.
TEST(ControlCommands, ReceiptsListThoseTheStorageClosed) {
    Emulator emulator;
    ControlCommands control(emulator);
    RawHost host = connectTo(emulator.listenTcp());
    EXPECT_EQ(host.v1Exchange(OPEN_SHIFT), hex("E0 00 1E"));
    const auto lastDocument = [&] {
        return emulator.model().with([](orvanta::emulator::RegisterState& s) { return s.fs.lastDocumentNumber; });
    };
    const auto closed = [&](const std::string& cash) {
        const Bytes answer = host.v1Exchange(fsClose(cash));
        EXPECT_EQ(Bytes(answer.begin(), answer.begin() + std::min<std::size_t>(3, answer.size())), hex("FF 45 00"));
        return lastDocument();
    };

    EXPECT_EQ(host.v1Exchange(fsItem("01")), hex("FF 46 00"));
    const auto sale = closed("C8 00 00 00 00");
    EXPECT_EQ(host.v1Exchange(hex("8D 1E 00 00 00 03")), hex("8D 00 1E"));  // a buy return
    EXPECT_EQ(host.v1Exchange(fsItem("04")), hex("FF 46 00"));
    EXPECT_EQ(host.v1Exchange(fsItem("04")), hex("FF 46 00"));
    const auto buyReturn = closed("C8 00 00 00 00");
    EXPECT_EQ(control.execute("receipts"),
              "document=" + std::to_string(sale) + " kind=sale lines=1 total=100 cash=200 change=100\n"
              "document=" + std::to_string(buyReturn) + " kind=buy-return lines=2 total=200 cash=200 change=0\n"
              "END\n");
}

TEST(ControlCommands, ReceiptsListTheClosedOnes) {
    Emulator emulator;
    ControlCommands control(emulator);
    RawHost host = connectTo(emulator.listenTcp());
    EXPECT_EQ(host.v1Exchange(OPEN_SHIFT), hex("E0 00 1E"));
    sellAReceipt(host);
    EXPECT_EQ(control.execute("receipts"), "document=2 kind=sale lines=1 total=100 cash=200 change=100\nEND\n");
}

// A successful 0x6B answer carrying an ASCII text.
Bytes errorTextAnswer(const std::string& text) {
    Bytes answer = hex("6B 00");
    answer.insert(answer.end(), text.begin(), text.end());
    return answer;
}

TEST(ControlCommands, ErrorTextLinesSetWhat6BAnswersInWindows1251) {
    Emulator emulator;
    ControlCommands control(emulator);
    const struct {
        const char* line;
        const char* reply;
    } rows[] = {
        {"error-text 79 Пароль", "OK\n"},
        {"error-text 0 ", "OK\n"},
        {"error-text 256 Too big", "ERROR error-text needs a code 0-255, then the text\n"},
        {"error-text x Text", "ERROR error-text needs a code 0-255, then the text\n"},
        {"error-text", "ERROR error-text needs a code 0-255, then the text\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(control.execute(row.line), row.reply) << row.line;
    RawHost host = connectTo(emulator.listenTcp());
    // "Пароль" in Windows-1251; an empty text is a text too.
    EXPECT_EQ(host.v1Exchange(hex("6B 4F")), hex("6B 00 CF E0 F0 EE EB FC"));
    EXPECT_EQ(host.v1Exchange(hex("6B 00")), hex("6B 00"));
    // A code without a text of its own keeps the built-in one.
    EXPECT_EQ(host.v1Exchange(hex("6B 33")), errorTextAnswer("Incorrect command parameters"));
}

// Successive polls take one scripted step each, the last one staying; a printer state right
// after a short state belongs to the same poll, one on its own is a poll of its own.
TEST(ControlCommands, StatusScriptStepsAnswerSuccessivePolls) {
    Emulator emulator;
    ControlCommands control(emulator);
    const struct {
        const char* line;
        const char* reply;
    } rows[] = {
        {"status-script 2,0", "OK\n"},
        {"status-script 256,0", "ERROR status-script takes steps MODE,SUBMODE[,busy] of numbers 0-255, not 256,0\n"},
        {"status-script 11", "ERROR status-script takes steps MODE,SUBMODE[,busy] of numbers 0-255, not 11\n"},
        {"status-script 11,0,idle", "ERROR status-script takes steps MODE,SUBMODE[,busy] of numbers 0-255, not 11,0,idle\n"},
        {"status-script 11,0 27,3,busy  4,0", "OK\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(control.execute(row.line), row.reply) << row.line;
    RawHost host = connectTo(emulator.listenTcp());
    const auto modes = [&] {
        const Bytes a = host.v1Exchange(hex("10 1E 00 00 00"));
        return orvanta::emulator::toHex(Bytes(a.begin() + 5, a.begin() + 7));
    };
    const auto printerReady = [&] { return host.v1Exchange(hex("D1 1E 00 00 00")).back(); };
    EXPECT_EQ(modes(), "0B 00");
    EXPECT_EQ(printerReady(), 0x01);
    EXPECT_EQ(modes(), "1B 03");
    EXPECT_EQ(printerReady(), 0x00);  // the same poll
    EXPECT_EQ(printerReady(), 0x01);  // a poll of its own: the last step
    EXPECT_EQ(modes(), "04 00");
    EXPECT_EQ(modes(), "04 00");
    // No steps: the register's own state again.
    ASSERT_EQ(control.execute("status-script"), "OK\n");
    EXPECT_EQ(modes(), "04 00");
    ASSERT_EQ(control.execute("status-script 8,5"), "OK\n");
    ASSERT_EQ(control.execute("reset"), "OK\n");
    EXPECT_EQ(modes(), "04 00");
}

// A refusal forced by the result knob is what the register last answered, so 0x6B without an
// argument describes it; a refused 0x6B itself leaves the last result alone.
TEST(ControlCommands, AForcedResultIsTheLastResultThat6BDescribes) {
    Emulator emulator;
    ControlCommands control(emulator);
    ASSERT_EQ(control.execute("error-text 115 Not in this mode"), "OK\n");
    ASSERT_EQ(control.execute("fault result code=13 value=115"), "OK\n");
    ASSERT_EQ(control.execute("fault result code=6B value=55"), "OK\n");
    RawHost host = connectTo(emulator.listenTcp());
    EXPECT_EQ(host.v1Exchange(hex("13 1E 00 00 00")), hex("13 73"));
    EXPECT_EQ(host.v1Exchange(hex("6B")), hex("6B 37"));
    EXPECT_EQ(host.v1Exchange(hex("6B")), errorTextAnswer("Not in this mode"));
}

// Every fault the knobs know is named by "help", taken by "fault" and described in the
// emulator's document.
TEST(ControlCommands, HelpAndTheDocumentNameEveryFault) {
    Emulator emulator;
    ControlCommands control(emulator);
    const std::string help = control.execute("help");
    const std::string readme = emulatorReadme();
    ASSERT_FALSE(readme.empty());
    ASSERT_GE(help.size(), 4u);
    EXPECT_EQ(help.substr(help.size() - 4), "END\n");
    EXPECT_NE(help.find("\nreset\n"), std::string::npos) << help;
    const auto names = help.find("NAME:");
    ASSERT_NE(names, std::string::npos) << help;
    std::istringstream nameLine(help.substr(names, help.find('\n', names) - names));
    const std::set<std::string> named{std::istream_iterator<std::string>(nameLine), {}};
    for (std::string_view name : orvanta::emulator::faultNames()) {
        const std::string n(name);
        EXPECT_TRUE(named.count(n)) << n << "\n" << help;
        EXPECT_NE(readme.find("| `" + n + "` |"), std::string::npos) << n;
        EXPECT_EQ(control.execute("fault " + n + " code=13"), "OK\n") << n;
    }
}

// After an interrupted receipt (a shift open, a receipt half sold) "reset" gives a fresh
// register on the same connection, knobs untouched.
TEST(ControlCommands, ResetRestoresTheRegisterOfTheStart) {
    Emulator emulator;
    ControlCommands control(emulator);
    RawHost host = connectTo(emulator.listenTcp());
    EXPECT_EQ(host.v1Exchange(OPEN_SHIFT), hex("E0 00 1E"));
    sellAReceipt(host);
    EXPECT_EQ(host.v1Exchange(saleRequest()), hex("80 00 1E"));
    EXPECT_EQ(control.execute("fault delay code=13 sticky value=1"), "OK\n");

    EXPECT_EQ(control.execute("reset"), "OK\n");
    EXPECT_EQ(control.execute("receipts"), "END\n");
    EXPECT_EQ(control.execute("faults"), "delay code=13 sticky value=1\nEND\n");
    EXPECT_EQ(host.v1Exchange(saleRequest()), hex("80 3D"));  // 61: the shift is closed again
    EXPECT_EQ(host.v1Exchange(OPEN_SHIFT), hex("E0 00 1E"));
    sellAReceipt(host);
    // The document numbers start again as on a fresh register.
    EXPECT_EQ(control.execute("receipts"), "document=2 kind=sale lines=1 total=100 cash=200 change=100\nEND\n");
}

// The example session of the emulator's document, sent line by line over the control socket,
// gets exactly the answers written there.
TEST(ControlServer, TheDocumentsExampleSessionReplays) {
    const std::string readme = emulatorReadme();
    const auto marker = readme.find("<!-- control session -->");
    ASSERT_NE(marker, std::string::npos);
    const auto start = readme.find("```\n", marker) + 4;
    const auto end = readme.find("```", start);
    ASSERT_NE(end, std::string::npos);
    std::istringstream session(readme.substr(start, end - start));

    Emulator emulator;
    ControlServer server(emulator);
    RawHost control = RawHost::tcp("127.0.0.1", server.port());
    std::string sent, expected, line;
    auto check = [&] {
        if (sent.empty()) return;
        control.send(Bytes(sent.begin(), sent.end()));
        Bytes reply = control.read(expected.size());
        EXPECT_EQ(std::string(reply.begin(), reply.end()), expected) << sent;
    };
    while (std::getline(session, line)) {
        if (line.rfind("> ", 0) == 0) {
            check();
            sent = line.substr(2) + "\n";
            expected.clear();
        } else {
            expected += line + "\n";
        }
    }
    check();
    EXPECT_FALSE(sent.empty());
}

TEST(ControlServer, LinesTravelOverTheSocket) {
    Emulator emulator;
    ControlServer server(emulator);
    EXPECT_EQ(server.uri(), "control://127.0.0.1:" + std::to_string(server.port()));
    RawHost control = RawHost::tcp("127.0.0.1", server.port());
    std::string line = "fault result code=13 value=80\nfaults\n";
    control.send(Bytes(line.begin(), line.end()));
    std::string expected = "OK\nresult code=13 once value=80\nEND\n";
    Bytes reply = control.read(expected.size());
    EXPECT_EQ(std::string(reply.begin(), reply.end()), expected);

    RawHost host = connectTo(emulator.listenTcp());
    EXPECT_EQ(host.v1Exchange(hex("13 01 00 00 00")), hex("13 50"));
}

}  // namespace
}  // namespace emutest
