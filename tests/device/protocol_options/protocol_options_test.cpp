// The framing and its options as a connection URI chooses them, and the URI readers.
#include "device/protocol/protocol_options.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "device/protocol/protocol_v2.hpp"
#include "tests/support/subprocess.hpp"
#include "tools/io/stub_io_layer.hpp"

using namespace std::chrono_literals;
using namespace orvanta;

namespace {

// Checks how a connection URI turns into a framing with its options, and how the URI reader
// functions split a URI. The first half works in process: it builds a protocol over a stub
// transport, copies out the V1 options and compares them with tables of queries. The second half
// checks what the readers log: ReaderLog starts a child process that runs one reader on one URI,
// captures its log, and the tests search that text for whole lines or fragments.
std::unique_ptr<PrinterProtocol> protocolFor(const std::string& uri) {
    return getProtocolFromString(uri, std::make_unique<ventrix::StubIoLayer>());
}

// A copy of the V1 getters, so the values can be compared after the protocol itself is gone.
struct V1Options {
    std::chrono::milliseconds timeout;
    // Follows the timeout when the URI gives no usable value: timeout=5000 alone yields 5000 here
    // too.
    std::chrono::milliseconds ackTimeout;
    std::uint32_t enqMode;
    bool plain;
    // Set by plain_transfer=auto, which leaves plain false; on and force do the reverse.
    bool plainOnConnect;
};

// Any other framing is recorded as a failure and gives all zeros, so a table loop carries on with
// its next row. EXPECT is used because ASSERT returns without a value and cannot stand in a
// function that returns one.
V1Options v1OptionsOf(const std::string& uri) {
    auto protocol = protocolFor(uri);
    auto* v1 = dynamic_cast<ProtocolV1*>(protocol.get());
    EXPECT_NE(v1, nullptr) << uri;
    if (!v1) return {};
    return {v1->timeout(), v1->ackTimeout(), v1->enqMode(), v1->isPlainTransfer(), v1->plainTransferOnConnect()};
}

TEST(ProtocolChoice, OnlyExactlyV2GivesThePacketFraming) {
    EXPECT_NE(dynamic_cast<ProtocolV2*>(protocolFor("tcp://10.0.0.5:7778?protocol=v2").get()), nullptr);
    // The value is matched whole and by case, so V2 and v2x both end up as V1, as do a missing
    // option and strings that are not URIs at all.
    for (const char* uri : {"tcp://10.0.0.5:7778?protocol=V2", "tcp://10.0.0.5:7778?protocol=v1",
                            "tcp://10.0.0.5:7778", "serial://COM3?protocol=v2x", "COM3", ""}) {
        EXPECT_NE(dynamic_cast<ProtocolV1*>(protocolFor(uri).get()), nullptr) << uri;
    }
}

TEST(ProtocolChoice, PacketFramingTakesOnlyTheTimeout) {
    // The V1 options are put in to show that they disturb neither the choice of framing nor the
    // timeout.
    auto protocol = protocolFor("tcp://h:1?protocol=v2&timeout=2500&ack_timeout=100&enq_mode=1&plain_transfer=on");
    ASSERT_NE(dynamic_cast<ProtocolV2*>(protocol.get()), nullptr);
    EXPECT_EQ(protocol->timeout(), 2500ms);
}

TEST(ProtocolChoice, ByteFramingOptionsTable) {
    struct Case {
        const char* query;
        std::int64_t timeout, ack;
        std::uint32_t enq;
        bool plain, onConnect;
    };
    // Leading digits are enough, so 5000x reads as 5000, while text, zero and negative numbers
    // fall back. The fallbacks differ: a bad timeout becomes 15000, but a bad ack_timeout takes
    // the timeout in force, so timeout=5000 with ack_timeout=abc gives 5000. The largest signed
    // 64-bit value, 9223372036854775807, is still accepted for ack_timeout and one more is
    // rejected. For enq_mode, 1 and 10 both give 1, and words give 0.
    const Case cases[] = {
        {"", 15000, 15000, 0, false, false},
        {"timeout=5000", 5000, 5000, 0, false, false},
        {"timeout=5000x", 5000, 5000, 0, false, false},
        {"timeout=abc", 15000, 15000, 0, false, false},
        {"timeout=0", 15000, 15000, 0, false, false},   // would fail every exchange at once
        {"timeout=-5", 15000, 15000, 0, false, false},
        {"timeout=5000&ack_timeout=20000", 5000, 20000, 0, false, false},
        {"timeout=5000&ack_timeout=abc", 5000, 5000, 0, false, false},
        {"timeout=5000&ack_timeout=9223372036854775807", 5000, 9223372036854775807, 0, false, false},
        {"timeout=5000&ack_timeout=9223372036854775808", 5000, 5000, 0, false, false},  // never negative
        {"timeout=5000&ack_timeout=18446744073709551615", 5000, 5000, 0, false, false},
        {"timeout=9223372036854775808", 15000, 15000, 0, false, false},
        {"timeout=18446744073709551615", 15000, 15000, 0, false, false},  // would read as negative
        {"enq_mode=1", 15000, 15000, 1, false, false},
        {"enq_mode=10", 15000, 15000, 1, false, false},
        {"enq_mode=enforced", 15000, 15000, 0, false, false},
        {"enq_mode=0", 15000, 15000, 0, false, false},
        {"enq_mode=true", 15000, 15000, 0, false, false},
        {"plain_transfer=on", 15000, 15000, 0, true, false},
        {"plain_transfer=force", 15000, 15000, 0, true, false},
        {"plain_transfer=auto", 15000, 15000, 0, false, true},
        {"plain_transfer=off", 15000, 15000, 0, false, false},
        {"plain_transfer=yes", 15000, 15000, 0, false, false},
        {"byte_timeout=100", 15000, 15000, 0, false, false},
        {"timeout=300&timeout=900", 300, 300, 0, false, false},  // the first pair counts
    };
    for (const auto& c : cases) {
        // The empty query leaves a URI that ends in a question mark, and it has to behave like one
        // with no options.
        const auto o = v1OptionsOf(std::string("tcp://10.0.0.5:7778?") + c.query);
        EXPECT_EQ(o.timeout.count(), c.timeout) << c.query;
        EXPECT_EQ(o.ackTimeout.count(), c.ack) << c.query;
        EXPECT_EQ(o.enqMode, c.enq) << c.query;
        EXPECT_EQ(o.plain, c.plain) << c.query;
        EXPECT_EQ(o.plainOnConnect, c.onConnect) << c.query;
    }
}

TEST(ProtocolChoice, UriThatDoesNotParseKeepsTheDefaults) {
    // Without a scheme the string is not parsed as a URI, so its query is never looked at and even
    // the well-formed timeout=100 has no effect.
    const auto o = v1OptionsOf("COM3?timeout=100&enq_mode=1");
    EXPECT_EQ(o.timeout, 15000ms);
    EXPECT_EQ(o.ackTimeout, 15000ms);
    EXPECT_EQ(o.enqMode, 0u);
}

TEST(ProtocolChoice, TransportAndFramingFromOneUri) {
    const std::string uri = "tcp://127.0.0.1:7778?protocol=v2&timeout=1234";
    auto transport = createIoLayerFromURI(uri);
    ASSERT_NE(transport, nullptr);
    EXPECT_TRUE(transport->isNetwork());
    // Ownership of the transport passes to the protocol here, so from now on it is reached through
    // protocol->transport().
    auto protocol = getProtocolFromString(uri, std::move(transport));
    EXPECT_EQ(protocol->timeout(), 1234ms);
    EXPECT_TRUE(protocol->transport()->isNetwork());
    // A bare port name still gets a transport, although as a URI it does not parse.
    EXPECT_NE(createIoLayerFromURI("COM3"), nullptr);
}

TEST(ProtocolChoice, FramingWithoutATransportNeverConnects) {
    for (const char* uri : {"tcp://h:1", "tcp://h:1?protocol=v2&timeout=100"}) {
        // A null transport is accepted at construction and shows up only later, as a failed
        // connect and a result of -1, in both framings.
        auto protocol = getProtocolFromString(uri, nullptr);
        EXPECT_FALSE(protocol->connect()) << uri;
        EXPECT_EQ(protocol->send<BaseResponse>(BaseCommand(0x10)).result, -1) << uri;
    }
}

TEST(UriReaders, HostAndPort) {
    struct Case {
        const char* uri;
        const char* host;
        std::uint16_t port;
    };
    // A missing, empty or too large port gives 7778; 65536 is one past the 16-bit range, while 0
    // is kept as written. An empty host stays empty if the URI parses, and the default host is
    // used only when it does not. IPv6 brackets are kept, and percent escapes are decoded: %69 is
    // the letter i, so pr%69nter becomes printer.
    const Case cases[] = {
        {"tcp://10.0.0.5:1234", "10.0.0.5", 1234},
        {"tcp://:7778", "", 7778},
        {"tcp://printer.local", "printer.local", 7778},
        {"tcp://printer.local:", "printer.local", 7778},
        {"tcp://printer.local:65536", "printer.local", 7778},
        {"tcp://printer.local:0", "printer.local", 0},
        {"tcp://[::1]:99", "[::1]", 99},
        {"tcp://pr%69nter:5", "printer", 5},
        {"COM3", kDefaultUriHost.data(), 7778},
        {"", kDefaultUriHost.data(), 7778},
    };
    for (const auto& c : cases) {
        const auto [host, port] = getUriHostPort(c.uri);
        EXPECT_EQ(host, c.host) << c.uri;
        EXPECT_EQ(port, c.port) << c.uri;
    }
}

TEST(UriReaders, ValidityAndReadBack) {
    EXPECT_FALSE(isConnectUriValid(""));
    EXPECT_FALSE(isConnectUriValid("COM3"));
    EXPECT_TRUE(isConnectUriValid("serial://COM3?baudrate=9600"));

    const std::string serial = "serial://COM3?timeout=30000&protocol=v2&baudrate=115200";
    EXPECT_EQ(getUriScheme(serial), "serial");
    EXPECT_EQ(getUriHostOrPath(serial), "COM3");
    EXPECT_EQ(getUriQueryValue(serial, "protocol"), "v2");
    EXPECT_EQ(getUriQueryValue(serial, "timeout"), "30000");
    EXPECT_EQ(getUriQueryValue(serial, "baudrate"), "115200");
    // A key that is not there reads as an empty string, the same as a URI that does not parse, so
    // a caller cannot tell the two apart by this value.
    EXPECT_EQ(getUriQueryValue(serial, "parity"), "");
    // The third slash ends an empty host, so the path comes back with its leading slash.
    EXPECT_EQ(getUriHostOrPath("serial:///dev/ttyS0"), "/dev/ttyS0");
    // The scheme keeps the case it was written in, so callers that compare it must allow for that.
    EXPECT_EQ(getUriScheme("TCP://h:1"), "TCP");
    for (const char* bad : {"", "COM3"}) {
        EXPECT_EQ(getUriScheme(bad), "");
        EXPECT_EQ(getUriHostOrPath(bad), "");
        EXPECT_EQ(getUriQueryValue(bad, "timeout"), "");
    }
}

// --- The diagnostic lines, in fresh processes (the log-flag word and the language are read
// once per process). The child runs one reader on URI_UNDER_TEST and the parent reads its log.

TEST(ProtocolOptionsChild, DISABLED_RunReader) {
    // Both variables must be set, because a std::string cannot be built from the null that getenv
    // returns for a missing one. ReaderLog sets them, and the DISABLED_ prefix keeps this test out
    // of ordinary runs.
    const std::string reader = std::getenv("READER");
    const std::string uri = std::getenv("URI_UNDER_TEST");
    // The results are dropped, since only the lines logged on the way matter. An unknown reader
    // name runs nothing and the child still passes.
    if (reader == "protocol") protocolFor(uri);
    if (reader == "hostport") getUriHostPort(uri);
    if (reader == "valid") isConnectUriValid(uri);
}

// Each object costs one child process, run to its end in the constructor; afterwards the captured
// text does not change and can be searched many times.
class ReaderLog {
public:
    // The default flags of 16 let the readers' lines through, and 0 silences them. Language comes
    // last because most tests keep English.
    ReaderLog(const std::string& reader, const std::string& uri, const std::string& flags = "16",
              const std::string& language = "en") {
        testsupport::ProcessOptions options{{"READER", reader},
                                            {"URI_UNDER_TEST", uri},
                                            {"ORVANTA_LOG_FLAGS", flags},
                                            {"ORVANTA_LANG", language}};
        auto run = testsupport::runChildTestLogging("ProtocolOptionsChild.DISABLED_RunReader", options);
        // A child that fails is reported with its description, and the log is kept anyway so that
        // the checks after it can print it.
        EXPECT_TRUE(run.process.childTestPassed()) << run.process.describe();
        text_ = std::move(run.text);
    }
    // A line of `logger` at `level` (the letter) with exactly `message`.
    bool has(const std::string& logger, char level, const std::string& message) const {
        // The name is padded on the right to 32 characters, so orvanta::getTimeout, 19 long, gets
        // 13 spaces. The closing bracket before the message and the line end after it pin both
        // sides: "timeout: 500" does not match a line saying 5000, nor does "timeout: 5000" match
        // "ack_timeout: 5000".
        const auto needle = "[" + fmt::format("{:<32}", logger) + "] [" + level + "] " + message + "\r\n";
        return text_.find(needle) != std::string::npos;
    }
    // Matches any fragment, which suits checks that something is absent and lines whose logger is
    // not pinned down.
    bool mentions(const std::string& message) const { return text_.find(message) != std::string::npos; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

constexpr const char* choice = "orvanta::getProtocolFromString";
constexpr const char* timeoutLogger = "orvanta::getTimeout";

TEST(ProtocolOptionsLog, MissingTimeoutInEnglish) {
    ReaderLog log("protocol", "tcp://10.0.0.5:7778");
    EXPECT_TRUE(log.has(choice, 'I', "protocol v1")) << log.text();
    // The question marks are literal text, not the value: a missing timeout, 0, -1 and abc all log
    // this same line.
    EXPECT_TRUE(log.has(timeoutLogger, 'E', "Empty/bad timeout value `???`")) << log.text();
    EXPECT_TRUE(log.has(timeoutLogger, 'E', "Using default `15000`")) << log.text();
    EXPECT_TRUE(log.has("orvanta::getCheckStateType", 'I', "enq_mode: auto")) << log.text();
}

TEST(ProtocolOptionsLog, MissingTimeoutInRussian) {
    // A timeout of 0 takes the same route as a missing one. The Russian text is compared byte by
    // byte, so the literals must match the logged wording and encoding exactly.
    ReaderLog log("protocol", "tcp://10.0.0.5:7778?timeout=0", "16", "ru");
    EXPECT_TRUE(log.has(timeoutLogger, 'E', "Осутствует/некорректный таймаут `???`")) << log.text();
    EXPECT_TRUE(log.has(timeoutLogger, 'E', "Используется параметр по-умолчанию `15000`")) << log.text();
}

TEST(ProtocolOptionsLog, ValuesAreReported) {
    // 20000 is above the timeout of 5000, which brings the ACK warning; the value is still
    // reported as given.
    ReaderLog log("protocol", "tcp://10.0.0.5:7778?timeout=5000&ack_timeout=20000&enq_mode=1&byte_timeout=100");
    EXPECT_TRUE(log.has(choice, 'W', "byte_timeout deprecated, only timeout used")) << log.text();
    EXPECT_TRUE(log.has(timeoutLogger, 'I', "timeout: 5000")) << log.text();
    EXPECT_TRUE(log.has("orvanta::getACKTimeout", 'I', "ack_timeout: 20000")) << log.text();
    EXPECT_TRUE(log.has("orvanta::getCheckStateType", 'I', "enq_mode: enforced")) << log.text();
    EXPECT_TRUE(log.mentions("[W] ACK timeout > timeout\r\n")) << log.text();
    EXPECT_FALSE(log.mentions("Empty/bad timeout value")) << log.text();
}

TEST(ProtocolOptionsLog, BadValuesAndFallbacks) {
    EXPECT_TRUE(ReaderLog("protocol", "tcp://h:1?timeout=100&ack_timeout=abc")
                    .has("orvanta::getACKTimeout", 'E', "invalid ack_timeout value"));
    // Only ack_timeout is given, so the timeout is the default 15000: 500 is below one second and
    // draws the first warning, but not above the timeout, so the second must stay away.
    const ReaderLog shortAck("protocol", "tcp://h:1?ack_timeout=500");
    EXPECT_TRUE(shortAck.mentions("[W] ack_timeout too short <1 second\r\n")) << shortAck.text();
    EXPECT_FALSE(shortAck.mentions("ACK timeout > timeout")) << shortAck.text();
    EXPECT_TRUE(ReaderLog("protocol", "COM3").has(choice, 'I', "fallback to protocol v1"));
    const ReaderLog v2("protocol", "tcp://h:1?protocol=v2&timeout=1000&enq_mode=1");
    EXPECT_TRUE(v2.has(choice, 'I', "protocol v2")) << v2.text();
    EXPECT_TRUE(v2.has(timeoutLogger, 'I', "timeout: 1000")) << v2.text();
    // With V2 chosen the option is not even read, so there is no enq_mode line at all, not just no
    // effect.
    EXPECT_FALSE(v2.mentions("enq_mode")) << v2.text();
    EXPECT_TRUE(ReaderLog("hostport", "tcp://printer.local")
                    .has("orvanta::getUriHostPort", 'E', "Empty/bad port value. Using default `7778`"));
    // A string that does not parse gets the default host and port silently; the port error is for
    // URIs that parse but lack a usable port.
    EXPECT_FALSE(ReaderLog("hostport", "COM3").mentions("orvanta::getUriHostPort"));
    EXPECT_TRUE(ReaderLog("valid", "").has("orvanta::isConnectUriValid", 'I', "io_url looks bad"));
    EXPECT_TRUE(ReaderLog("valid", "tcp://h:1").has("orvanta::isConnectUriValid", 'I', "io_url looks good"));
}

TEST(ProtocolOptionsLog, DiagnosticBitClearSilencesTheReaders) {
    // This URI would normally log a deprecation warning and a timeout error, so the flag is shown
    // to silence warnings and errors as well as information lines. The fragment orvanta::get is
    // the common start of the getters' logger names.
    const ReaderLog log("protocol", "tcp://10.0.0.5:7778?byte_timeout=1", "0");
    EXPECT_FALSE(log.mentions("orvanta::get")) << log.text();
    EXPECT_FALSE(log.mentions("Empty/bad timeout value")) << log.text();
}

TEST(ProtocolOptionsLog, EveryLineInBothLanguages) {
    // Only the two timeout messages have a Russian wording; every other line reads the same
    // whatever the language.
    struct Line {
        const char* reader;
        const char* uri;
        const char* logger;
        char level;
        const char* english;
        const char* russian;
    };
    // Every row starts one child per language, so 17 rows make 34 processes; a new row adds two
    // more. Rows with the same URI check different lines of the same output.
    const Line lines[] = {
        {"protocol", "tcp://h:1?timeout=abc", timeoutLogger, 'E', "Empty/bad timeout value `???`",
         "Осутствует/некорректный таймаут `???`"},
        {"protocol", "tcp://h:1?timeout=abc", timeoutLogger, 'E', "Using default `15000`",
         "Используется параметр по-умолчанию `15000`"},
        {"protocol", "tcp://h:1?timeout=-1", timeoutLogger, 'E', "Empty/bad timeout value `???`",
         "Осутствует/некорректный таймаут `???`"},
        {"protocol", "tcp://h:1?timeout=700", timeoutLogger, 'I', "timeout: 700", "timeout: 700"},
        {"protocol", "tcp://h:1?protocol=v1", choice, 'I', "protocol v1", "protocol v1"},
        {"protocol", "tcp://h:1?protocol=V2", choice, 'I', "protocol v1", "protocol v1"},
        {"protocol", "tcp://h:1?protocol=v2", choice, 'I', "protocol v2", "protocol v2"},
        {"protocol", "COM3", choice, 'I', "fallback to protocol v1", "fallback to protocol v1"},
        {"protocol", "tcp://h:1?byte_timeout=100", choice, 'W', "byte_timeout deprecated, only timeout used",
         "byte_timeout deprecated, only timeout used"},
        {"protocol", "tcp://h:1?ack_timeout=1500", "orvanta::getACKTimeout", 'I', "ack_timeout: 1500",
         "ack_timeout: 1500"},
        {"protocol", "tcp://h:1?ack_timeout=x", "orvanta::getACKTimeout", 'E', "invalid ack_timeout value",
         "invalid ack_timeout value"},
        {"protocol", "tcp://h:1?ack_timeout=18446744073709551615", "orvanta::getACKTimeout", 'E',
         "invalid ack_timeout value", "invalid ack_timeout value"},
        {"protocol", "tcp://h:1?enq_mode=10", "orvanta::getCheckStateType", 'I', "enq_mode: enforced",
         "enq_mode: enforced"},
        {"protocol", "tcp://h:1?enq_mode=enforced", "orvanta::getCheckStateType", 'I', "enq_mode: auto",
         "enq_mode: auto"},
        {"hostport", "tcp://h:65536", "orvanta::getUriHostPort", 'E', "Empty/bad port value. Using default `7778`",
         "Empty/bad port value. Using default `7778`"},
        {"valid", "COM3", "orvanta::isConnectUriValid", 'I', "io_url looks bad", "io_url looks bad"},
        {"valid", "serial://COM3", "orvanta::isConnectUriValid", 'I', "io_url looks good", "io_url looks good"},
    };
    for (const char* language : {"en", "ru"}) {
        const bool russian = std::string(language) == "ru";
        for (const Line& line : lines) {
            const ReaderLog log(line.reader, line.uri, "16", language);
            EXPECT_TRUE(log.has(line.logger, line.level, russian ? line.russian : line.english))
                << language << " " << line.uri << "\n" << log.text();
            // The English text must be gone only where the wordings differ; in the other rows it
            // is the very line just found. Wrapping one side in std::string compares the
            // characters rather than the pointers.
            if (russian && std::string(line.english) != line.russian) {
                EXPECT_FALSE(log.mentions(line.english)) << line.uri << "\n" << log.text();
            }
        }
    }
}

}  // namespace
