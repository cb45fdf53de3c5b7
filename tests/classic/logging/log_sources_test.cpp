// Every text that reaches a log line from outside the library (an application's instance name,
// property values and callback failures, file names, connection URIs and addresses, the
// register's own texts) leaves it one physical line that starts with the line's own prefix:
// CR, LF, NUL, DEL, a forged line start and bytes that are no UTF-8 are shown, never written,
// in the file, on the console and at the callback. Ten megabytes through each source make no
// line longer than 64 KiB and its prefix, nor a log file past its part size and one line.
// Each run is a fresh process against the register emulator, since the sink is chosen once.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/support/glibc_utf8.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/subprocess.hpp"
#include "tools/log/logger.hpp"

namespace orvanta::test {
namespace {

constexpr std::size_t kBigText = 10'000'000;
constexpr std::size_t kMessageLimit = 64 * 1024;
// "[date time.ms] [thread] [name of 32 columns] [L] ", with room for a shown name.
constexpr std::size_t kPrefixAllowance = 256;
constexpr std::size_t kPartSize = 1024 * 1024;

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Line breaks with a forged line start behind them, a NUL, DEL and bytes that are no UTF-8.
std::string hostile(const std::string& mark) {
    return mark + "\r\n[1999-01-01 00:00:00.000] [1] [forged] [E] B" + std::string(1, '\0') + "\x7F\xFF\xC3(\r";
}

// Ten megabytes behind a line break, in two-byte letters, so a cut may fall inside one.
std::string big(const std::string& mark) {
    std::string text = mark + "\n";
    while (text.size() < kBigText) text += "яx";
    return text;
}

// What a URI carries: every byte but the unreserved ones percent-encoded. A URI refuses an
// encoded NUL anywhere, so none is in it.
std::string encoded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) continue;
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
            out += fmt::format("%{:02X}", byte);
    }
    return out;
}

// The register's texts travel in Windows-1251, where every byte is a character: what it can
// send is control bytes and a forged line start, never a byte that is no UTF-8.
std::string registerText(const std::string& mark) { return mark + "\r\n[1999-01-01 00:00:00.000] [1] [forged] [E] B\x7F\r"; }

struct Session {
    EmulatedDevice& reg;
    classic_interface& connected;  // to the emulator
    classic_interface& loose;      // never connected
    std::string directory;
};

struct Source {
    const char* mark;
    // Makes the library log `text`.
    std::function<void(Session&, const std::string& text)> feed;
    // Sets the register's side before the session connects (its texts are bounded by the wire).
    std::function<void(emu::RegisterState&, const std::string& mark)> prepare = nullptr;
};

const std::vector<Source>& sources() {
    static const std::vector<Source> table{
        {"src01", [](Session&, const std::string& text) {
             classic_interface named(text);  // the instance name, on every line of its object
             named.Set_Password(30);
         }},
        {"src02", [](Session& s, const std::string& text) {
             s.connected.Set_StringForPrinting(text);  // the value in the trace lines
             (void)s.connected.Get_StringForPrinting();
         }},
        {"src03", [](Session& s, const std::string& text) {
             s.connected.Set_FileName(text);  // "Invalid bmp file: ..."
             EXPECT_NE(s.connected.LoadImage(), 0);
         }},
        {"src04", [](Session& s, const std::string& text) {
             s.connected.Set_FileName(s.directory + "/no such folder/" + text);  // "cannot create a file beside"
             EXPECT_NE(s.connected.ExportTables(), 0);
         }},
        {"src05", [](Session& s, const std::string&) {
             s.reg.control("fault result code=13 value=79");  // the register's text of 79, asked by 0x6B
             EXPECT_EQ(s.connected.Beep(), 79);
         },
         [](emu::RegisterState& state, const std::string& mark) { state.errorTexts[79] = registerText(mark); }},
        {"src06", [](Session&, const std::string&) {},  // the model's description, read at Connect
         [](emu::RegisterState& state, const std::string& mark) { state.identity.description = registerText(mark); }},
        {"src07", [](Session& s, const std::string& text) {
             s.loose.Set_ConnectionType(classic_interface::Tcp);
             s.loose.Set_UseIPAddress(false);
             s.loose.Set_ComputerName(text);  // "updated ConnectionURI:..."
         }},
        {"src08", [](Session& s, const std::string& text) {
             s.loose.Set_ConnectionURI("tcp://" + encoded(text) + ":7?timeout=300");  // "io_url looks good", "cannot resolve"
             EXPECT_NE(s.loose.Connect(), 0);
         }},
        {"src09", [](Session& s, const std::string& text) {
             s.loose.Set_ConnectionURI("serial:///no/such/port/" + encoded(text) + "?timeout=300");  // "path:", "port:"
             EXPECT_NE(s.loose.Connect(), 0);
         }},
        {"src10", [](Session& s, const std::string& text) {
             s.loose.Set_ConnectionURI(text);  // "ConnectionURI is no URI, ..."
             EXPECT_NE(s.loose.Connect(), 0);
         }},
        {"src11", [](Session& s, const std::string& text) {
             s.connected.Set_OFDServer(text);  // "OFD server ... is no host name or address"
             EXPECT_NE(s.connected.OFDExchange(), 0);
         }},
        {"src12", [](Session& s, const std::string& text) {
             // An application's callback that fails with a text of its own during an operation.
             s.connected.setPropertyTouchedCallback([text](const std::string&) { throw std::runtime_error(text); });
             EXPECT_EQ(s.connected.Beep(), 0);
             s.connected.setPropertyTouchedCallback(nullptr);
         }},
    };
    return table;
}

void appendLine(const std::string& line) {
    if (std::FILE* f = std::fopen(env("CALLBACK_LOG"), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

void runEverySource(const std::function<std::string(const std::string& mark)>& textOf) {
    EmulatedDevice reg(emu::Framing::V2);
    reg.emulator().model().with([](emu::RegisterState& state) {
        state.model.flags |= 1ULL << 36;  // the register answers 0x6B and says so
        for (const auto& source : sources())
            if (source.prepare) source.prepare(state, source.mark);
    });
    classic_interface connected("sources");
    connected.Set_ConnectionURI(reg.uri());
    ASSERT_EQ(connected.Connect(), 0) << connected.Get_ResultCodeDescription();
    classic_interface loose("loose");
    Session session{reg, connected, loose, env("WORK_DIR")};
    for (const auto& source : sources()) {
        SCOPED_TRACE(source.mark);
        source.feed(session, textOf(source.mark));
    }
}

TEST(LogSourcesChild, DISABLED_HostileTexts) {
    if (std::string(env("SINK")) == "callback") ventrix::installLogCallback(appendLine);
    runEverySource(hostile);
}

TEST(LogSourcesChild, DISABLED_BigTexts) { runEverySource(big); }

// ---- the parent's view --------------------------------------------------------------------------

// The physical lines of a log, each with its line end: what any reader splits at LF.
std::vector<std::string> physicalLines(const std::string& log) {
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < log.size();) {
        const auto end = log.find('\n', from);
        const std::size_t next = end == std::string::npos ? log.size() : end + 1;
        lines.push_back(log.substr(from, next - from));
        from = next;
    }
    return lines;
}

// Each line: the prefix of a line of ours at its start, CR LF at its end and nowhere else, no
// other control byte, all of it UTF-8. A line shown in a failure message is cut short.
void expectOurLines(const std::string& log, std::size_t longest) {
    static const std::regex prefix(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[\d+\] \[[^\r\n]{32,160}?\] \[[TDIWEC]\] )");
    for (const auto& line : physicalLines(log)) {
        const std::string shown = line.substr(0, 300);
        ASSERT_GE(line.size(), 2u) << shown;
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << shown;
        const std::string body = line.substr(0, line.size() - 2);
        EXPECT_EQ(body.find_first_of(std::string("\r\n\0\x7F", 4)), std::string::npos) << shown;
        EXPECT_TRUE(std::all_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; }))
            << shown;
        std::smatch start;
        const std::string head = body.substr(0, 256);
        EXPECT_TRUE(std::regex_search(head, start, prefix, std::regex_constants::match_continuous)) << shown;
        EXPECT_LE(body.size(), longest) << shown;
        EXPECT_TRUE(testsupport::validUtf8(body)) << shown;
    }
}

void expectEveryMark(const std::string& log) {
    for (const auto& source : sources()) EXPECT_NE(log.find(source.mark), std::string::npos) << source.mark;
}

TEST(LogSources, HostileTextsLeaveOneLineEachThroughEverySink) {
    for (const std::string sink : {"file", "console", "callback"}) {
        SCOPED_TRACE(sink);
        testsupport::TempDir dir;
        std::map<std::string, std::string> environment{
            {"SINK", sink}, {"CALLBACK_LOG", dir.file("callback.log")}, {"WORK_DIR", dir.path()}, {"ORVANTA_LANG", "en"}};
        if (sink == "console") environment["ORVANTA_DEBUG_CONSOLE"] = "1";
        testsupport::ProcessOptions options(environment);
        options.timeoutAfter(std::chrono::seconds(120));
        const auto run = testsupport::runChildTestLogging("LogSourcesChild.DISABLED_HostileTexts", options);
        ASSERT_TRUE(run.process.childTestPassed()) << run.process.describe().substr(0, 4000);
        const std::string log = sink == "file"      ? run.text
                                : sink == "console" ? run.process.err
                                                    : testsupport::readFile(dir.file("callback.log"));
        ASSERT_FALSE(log.empty());
        expectOurLines(log, kMessageLimit + kPrefixAllowance);
        expectEveryMark(log);
        // The forged start is there, shown inside a line of ours, never at the start of one.
        EXPECT_NE(log.find("\\x0D\\x0A[1999-01-01 00:00:00.000] [1] [forged] [E] B"), std::string::npos);
        EXPECT_NE(log.find("\\x00\\x7F\\xFF\\xC3("), std::string::npos);
    }
}

TEST(LogSources, TenMegabytesThroughEachSourceMakeNoLongLineAndNoFilePastItsPart) {
    testsupport::TempDir dir;
    testsupport::ProcessOptions options{{"ORVANTA_LANG", "en"},
                                        {"WORK_DIR", dir.path()},
                                        {"ORVANTA_LOG_PATH", dir.file("orvanta.log")},
                                        {"ORVANTA_LOG_PART_SIZE", std::to_string(kPartSize)},
                                        {"ORVANTA_LOG_FILE_COUNT", "1000"}};
    options.timeoutAfter(std::chrono::seconds(300));
    const auto run = testsupport::runChildTest("LogSourcesChild.DISABLED_BigTexts", options);
    ASSERT_TRUE(run.childTestPassed()) << run.describe().substr(0, 4000);
    std::string log;
    std::vector<std::filesystem::path> parts;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("orvanta", 0) == 0) parts.push_back(entry.path());
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.string() > b.string(); });
    for (const auto& part : parts) {
        EXPECT_LE(std::filesystem::file_size(part), kPartSize + kMessageLimit + kPrefixAllowance) << part;
        log += testsupport::readFile(part.string());
    }
    expectOurLines(log, kMessageLimit + kPrefixAllowance);
    expectEveryMark(log);
    // The cut lines say how long their text was.
    EXPECT_NE(log.find(" bytes)"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::test
