// The control channel: knob lines, journal lines, and the socket that carries them.
#include <gtest/gtest.h>

#include "emulator/control/control_server.hpp"
#include "tests/emulator/core/endpoints.hpp"

namespace emutest {
namespace {

using orvanta::emulator::ControlCommands;
using orvanta::emulator::ControlServer;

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

TEST(ControlCommands, ReceiptsListTheClosedOnes) {
    Emulator emulator;
    ControlCommands control(emulator);
    RawHost host = connectTo(emulator.listenTcp());
    EXPECT_EQ(host.v1Exchange(hex("E0 1E 00 00 00")), hex("E0 00 1E"));
    Bytes sale = hex("80 1E 00 00 00 E8 03 00 00 00 64 00 00 00 00 01 00 00 00 00");
    sale.resize(sale.size() + 40, 0);
    EXPECT_EQ(host.v1Exchange(sale), hex("80 00 1E"));
    Bytes close = hex("85 1E 00 00 00 C8 00 00 00 00");
    close.resize(close.size() + 15 + 2 + 4 + 40, 0);
    EXPECT_EQ(host.v1Exchange(close), hex("85 00 1E 64 00 00 00 00"));
    EXPECT_EQ(control.execute("receipts"), "document=2 kind=sale lines=1 total=100 cash=200 change=100\nEND\n");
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
    Bytes builtIn = hex("6B 00");
    const std::string text = "Incorrect command parameters";
    builtIn.insert(builtIn.end(), text.begin(), text.end());
    EXPECT_EQ(host.v1Exchange(hex("6B 33")), builtIn);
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
