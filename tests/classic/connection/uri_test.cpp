// The connection properties and the connection URI, kept in step without a device: each
// setter rebuilds the URI in its fixed key order, a URI set is read back into the properties,
// and what a property holds is escaped so that it can never add to the URI's structure.
#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "device/protocol/protocol_options.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/subprocess.hpp"
#include "tools/log/log_flags.hpp"

namespace orvanta::test {
namespace {

// The variable exists only for its initializer, which runs before main and so before any test
// reads the log lines.
static const bool caught = testsupport::LogLines::catchAll();

using Impl = classic_interface::Impl;
using Kind = CallbackRecorder::Kind;

// A std::string, so that the expected URIs below can be joined with + from literals.
const std::string kHost(orvanta::kDefaultUriHost);

// The query keys of a URI, in order.
std::vector<std::string> keysOf(const std::string& uri) {
    // Repeated keys stay in the list, so a key smuggled in by a property's text shows up as an
    // extra entry. A URI that does not parse gives an empty list, which no expected list equals.
    std::vector<std::string> keys;
    const auto parsed = boost::urls::parse_uri(uri);
    if (!parsed) return keys;
    for (const auto& param : parsed->params()) keys.push_back(param.key);
    return keys;
}

// The steps run on a fresh Impl, so whatever they do not set appears in the URI with its initial
// value.
struct Rebuild {
    const char* name;
    std::function<void(Impl&)> steps;
    std::string uri;
};

void PrintTo(const Rebuild& row, std::ostream* out) { *out << row.name; }

class Rebuilds : public ::testing::TestWithParam<Rebuild> {};

// Compares the complete text, which fixes the order of the keys as well as their values.
TEST_P(Rebuilds, GiveTheUriInItsKeyOrder) {
    Impl impl("uri");
    GetParam().steps(impl);
    EXPECT_EQ(impl.Get_ConnectionURI(), GetParam().uri);
}

// Initial values give COM0, 15000, v1 and 4800. BaudRate is an index and not a rate: 6 gives
// 115200, while 7 and -1 name no rate and the key is left out. Only ProtocolType 1 gives v2; 2
// falls back to v1. PortNumber rebuilds the URI without showing in it, and negative timeouts and
// COM numbers go in as they are.
INSTANTIATE_TEST_SUITE_P(
    Setters, Rebuilds,
    ::testing::Values(
        Rebuild{"Timeout", [](Impl& i) { i.Set_Timeout(15000); }, "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"},
        Rebuild{"NegativeTimeout", [](Impl& i) { i.Set_Timeout(-5); }, "serial://COM0?timeout=-5&protocol=v1&baudrate=4800"},
        Rebuild{"BaudRate", [](Impl& i) { i.Set_BaudRate(6); }, "serial://COM0?timeout=15000&protocol=v1&baudrate=115200"},
        Rebuild{"ProtocolType", [](Impl& i) { i.Set_ProtocolType(1); }, "serial://COM0?timeout=15000&protocol=v2&baudrate=4800"},
        Rebuild{"ProtocolTypeOther", [](Impl& i) { i.Set_ProtocolType(2); }, "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"},
        Rebuild{"PortNumber", [](Impl& i) { i.Set_PortNumber(9); }, "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"},
        Rebuild{"ComNumber", [](Impl& i) { i.Set_ComNumber(3); }, "serial://COM3?timeout=15000&protocol=v1&baudrate=4800"},
        Rebuild{"NegativeComNumber", [](Impl& i) { i.Set_ComNumber(-1); }, "serial://COM-1?timeout=15000&protocol=v1&baudrate=4800"},
        Rebuild{"TcpTakesComputerName",
                [](Impl& i) {
                    // Both names are set, so the result tells which one was used; without
                    // UseIPAddress it is ComputerName.
                    i.Set_ComputerName("register.local");
                    i.Set_IPAddress("10.0.0.7");
                    i.Set_ConnectionType(classic_interface::Tcp);
                },
                "tcp://register.local:7778?timeout=15000&protocol=v1"},
        Rebuild{"TcpTakesIPAddress",
                [](Impl& i) {
                    i.Set_ComputerName("register.local");
                    i.Set_IPAddress("10.0.0.7");
                    i.Set_ConnectionType(classic_interface::Tcp);
                    // Set last, so this setter alone has to rebuild the URI with the other host.
                    i.Set_UseIPAddress(true);
                },
                "tcp://10.0.0.7:7778?timeout=15000&protocol=v1"},
        Rebuild{"TcpPortAndV2",
                [](Impl& i) {
                    // No host is set here, so the default one appears; a TCP URI has no baudrate
                    // key.
                    i.Set_ConnectionType(classic_interface::Tcp);
                    i.Set_TCPPort(5555);
                    i.Set_ProtocolType(1);
                    i.Set_Timeout(3000);
                },
                "tcp://" + kHost + ":5555?timeout=3000&protocol=v2"},
        Rebuild{"TcpPortOutOfRangeIsLeftOut",
                [](Impl& i) {
                    i.Set_ConnectionType(classic_interface::Tcp);
                    // Above 65535. The port is dropped from the URI, not cut to 16 bits, which
                    // would have given 4464.
                    i.Set_TCPPort(70000);
                },
                "tcp://" + kHost + "?timeout=15000&protocol=v1"},
        Rebuild{"OtherType", [](Impl& i) { i.Set_ConnectionType(static_cast<classic_interface::TConnectionType>(3)); },
                "invalid://invalid?timeout=15000&protocol=v1"},
        Rebuild{"BaudRateSevenHasNoKey", [](Impl& i) { i.Set_BaudRate(7); }, "serial://COM0?timeout=15000&protocol=v1"},
        Rebuild{"BaudRateMinusOneHasNoKey", [](Impl& i) { i.Set_BaudRate(-1); }, "serial://COM0?timeout=15000&protocol=v1"},
        Rebuild{"ASetterReplacesASetUri",
                [](Impl& i) {
                    // The URI text is not merged with later setters: the timeout setter builds a
                    // new one from the properties, and the ssl scheme, host and ca_path are gone.
                    i.Set_ConnectionURI("ssl://secure.example:443?ca_path=/etc/ca.pem");
                    i.Set_Timeout(15000);
                },
                "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionSetters, ARebuildIsAChangeOfTheUriAndRunsAlsoForAnUnchangedValue) {
    Impl impl("uri");
    CallbackRecorder recorder;
    recorder.attach(impl);
    // 15000 is the value already held, so Timeout is only touched; the URI is still rebuilt and
    // reported as changed.
    impl.Set_Timeout(15000);
    EXPECT_EQ(recorder.entries(), (std::vector<CallbackRecorder::Entry>{{Kind::Touched, "Timeout"},
                                                                       {Kind::Changed, "ConnectionURI"},
                                                                       {Kind::Touched, "ConnectionURI"}}));
    // Written to the property directly, past the parsing of Set_ConnectionURI, to show that the
    // next setter replaces it even when its own value is unchanged.
    impl.ConnectionURI.set("stub");
    impl.Set_Timeout(15000);
    EXPECT_EQ(impl.Get_ConnectionURI(), "serial://COM0?timeout=15000&protocol=v1&baudrate=4800");
}

TEST(ConnectionSetters, ComNumberStoresComPathWithoutAChangeNotice) {
    Impl impl("uri");
    CallbackRecorder recorder;
    recorder.attach(impl);
    impl.Set_ComNumber(4);
    // The setter derives the path from the number, 4 giving "COM4".
    EXPECT_EQ(impl.ComPath.get(), "COM4");
    // ComPath did get a new value, yet it is missing here and appears only among the touched
    // names, between ComNumber and ConnectionURI.
    EXPECT_EQ(recorder.names(Kind::Changed), std::vector<std::string>{"ConnectionURI"});
    EXPECT_EQ(recorder.names(Kind::Touched), (std::vector<std::string>{"ComNumber", "ComPath", "ConnectionURI"}));
}

TEST(ConnectionSetters, ConnectionTypeOutOfRangeWarnsAndIsStoredAsAChange) {
    Impl impl("uritype");
    CallbackRecorder recorder;
    recorder.attach(impl);
    testsupport::LogLines::clear();
    // The cast gets 3 past the type, as a caller passing a plain integer could.
    impl.Set_ConnectionType(static_cast<classic_interface::TConnectionType>(3));
    EXPECT_EQ(impl.Get_ConnectionType(), 3);
    // Unlike Timeout above, the property the application wrote is itself reported as changed.
    EXPECT_EQ(recorder.names(Kind::Changed), (std::vector<std::string>{"ConnectionType", "ConnectionURI"}));
    EXPECT_TRUE(testsupport::LogLines::contains('W', "ConnectionType out of range. only [Local, Tcp] are valid"));

    // Without this the warning of the first half would still be found below.
    testsupport::LogLines::clear();
    impl.Set_ConnectionType(classic_interface::Tcp);
    EXPECT_TRUE(testsupport::LogLines::startingWith("ConnectionType out of range").empty());
}

// What a URI set by the application writes, from a starting state that every row can be
// told apart from.
struct Parse {
    // A row holds the URI and the state expected after it; a field equal to the starting value set
    // in the test means the URI left that property alone.
    const char* name;
    std::string uri;
    // baudRate is the index, as in the setters; type is 6 after a tcp URI and 0 after a serial
    // one.
    int type, baudRate, port, protocol, timeout;
    // One expected text serves both IPAddress and ComputerName.
    std::string comPath, host;
};

void PrintTo(const Parse& row, std::ostream* out) { *out << row.name; }

class Parses : public ::testing::TestWithParam<Parse> {};

TEST_P(Parses, WriteWhatTheUriSaysAndKeepItsText) {
    const auto& row = GetParam();
    Impl impl("uri");
    // Set on the properties themselves, not through the setters, which would rebuild the URI on
    // each call. The odd values make it visible whether the parse wrote a property or skipped it.
    impl.ConnectionType.set(5);
    impl.BaudRate.set(3);
    impl.TCPPort.set(1);
    impl.ProtocolType.set(7);
    impl.Timeout.set(42);
    impl.ComPath.set("before");
    impl.IPAddress.set("before");
    impl.ComputerName.set("before");

    impl.Set_ConnectionURI(row.uri);
    // The text stays as given: a default port or timeout that was filled in does not find its way
    // back into it.
    EXPECT_EQ(impl.Get_ConnectionURI(), row.uri);
    EXPECT_EQ(impl.Get_ConnectionType(), row.type);
    EXPECT_EQ(impl.Get_BaudRate(), row.baudRate);
    EXPECT_EQ(impl.Get_TCPPort(), row.port);
    // Written by every row: any protocol but exactly "v2", or none at all, turns the starting 7
    // into 0.
    EXPECT_EQ(impl.Get_ProtocolType(), row.protocol);
    // A missing or unreadable timeout leaves the 42; a negative one is taken as it is.
    EXPECT_EQ(impl.Get_Timeout(), row.timeout);
    EXPECT_EQ(impl.ComPath.get(), row.comPath);
    EXPECT_EQ(impl.Get_IPAddress(), row.host);
    EXPECT_EQ(impl.Get_ComputerName(), row.host);
}

// A tcp port that is missing or too large gives 7778. For serial URIs a missing baudrate gives
// index 1, while one that is unreadable, not in the table or beyond 32 bits leaves the 3.
// "%20%2B9600x" decodes to " +9600x" and is read as 9600, index 2, so leading blanks, a sign and
// trailing text do no harm. IPv6 hosts lose their brackets. The ssl and stub schemes leave type,
// port, host and path alone.
INSTANTIATE_TEST_SUITE_P(
    Uris, Parses,
    ::testing::Values(
        Parse{"Tcp", "tcp://10.1.2.3:5555", 6, 3, 5555, 0, 42, "before", "10.1.2.3"},
        Parse{"TcpMissingPort", "tcp://10.1.2.3?timeout=900", 6, 3, 7778, 0, 900, "before", "10.1.2.3"},
        Parse{"TcpBadPort", "tcp://10.1.2.3:99999", 6, 3, 7778, 0, 42, "before", "10.1.2.3"},
        Parse{"TcpIPv6", "tcp://[::1]:7000?protocol=v2", 6, 3, 7000, 1, 42, "before", "::1"},
        Parse{"TcpEncodedHost", "tcp://a%3Fb:7000", 6, 3, 7000, 0, 42, "before", "a?b"},
        Parse{"ProtocolExactlyV2", "tcp://h:1?protocol=V2", 6, 3, 1, 0, 42, "before", "h"},
        Parse{"ProtocolOther", "tcp://h:1?protocol=v1", 6, 3, 1, 0, 42, "before", "h"},
        Parse{"Serial", "serial:///dev/ttyUSB0?baudrate=115200&timeout=3000", 0, 6, 1, 0, 3000, "/dev/ttyUSB0", "before"},
        Parse{"SerialName", "serial://COM2?protocol=v2", 0, 1, 1, 1, 42, "COM2", "before"},
        Parse{"SerialRateNotInTable", "serial://COM2?baudrate=1200", 0, 3, 1, 0, 42, "COM2", "before"},
        Parse{"SerialRateWithBlanksAndSign", "serial://COM2?baudrate=%20%2B9600x", 0, 2, 1, 0, 42, "COM2", "before"},
        Parse{"SerialRateBad", "serial://COM2?baudrate=fast", 0, 3, 1, 0, 42, "COM2", "before"},
        Parse{"SerialRateBeyond32Bits", "serial://COM2?baudrate=99999999999", 0, 3, 1, 0, 42, "COM2", "before"},
        Parse{"TimeoutBad", "serial://COM2?timeout=soon", 0, 1, 1, 0, 42, "COM2", "before"},
        Parse{"TimeoutNegative", "serial://COM2?timeout=-20", 0, 1, 1, 0, -20, "COM2", "before"},
        Parse{"SslWritesOnlyProtocolAndTimeout", "ssl://secure.example:443?timeout=500&protocol=v2", 5, 3, 1, 1, 500,
              "before", "before"},
        Parse{"Stub", "stub://", 5, 3, 1, 0, 42, "before", "before"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text that is no URI is kept, so that Connect refuses it, but nothing is read from it.
TEST(ConnectionUri, ANonUriTextIsKeptAndNotifiedAndChangesNoOtherProperty) {
    Impl impl("nonuri");
    // Gives type and address known values, so that a parse of the next text would be noticed.
    impl.Set_ConnectionURI("tcp://10.1.2.3:5555");
    CallbackRecorder recorder;
    recorder.attach(impl);
    testsupport::LogLines::clear();

    impl.Set_ConnectionURI("COM1");
    EXPECT_EQ(impl.Get_ConnectionURI(), "COM1");
    EXPECT_EQ(recorder.entries(), (std::vector<CallbackRecorder::Entry>{{Kind::Changed, "ConnectionURI"},
                                                                       {Kind::Touched, "ConnectionURI"}}));
    // 6 and the address still come from the first URI, although the stored text is now "COM1".
    EXPECT_EQ(impl.Get_ConnectionType(), 6);
    EXPECT_EQ(impl.Get_IPAddress(), "10.1.2.3");
    bool warned = false;
    // The logger's name is "ci_" plus the name given to Impl, which ties the warning to this
    // object. Only the offending text is looked for, not the wording.
    for (const auto& line : testsupport::LogLines::lines())
        warned |= line.level == 'W' && line.logger == "ci_nonuri" && line.message.find("COM1") != std::string::npos;
    EXPECT_TRUE(warned);
}

// Hosts and port names that hold URI delimiters: each rebuilt URI parses, has only its own
// keys, gives the same text back, and a rebuild from what it gave back is the same URI.
struct Escape {
    const char* name;
    // True puts the text into ComPath for a serial URI, false into IPAddress for a TCP one.
    bool serial;
    std::string text;
};

void PrintTo(const Escape& row, std::ostream* out) { *out << row.name; }

// Every byte but NUL that is no unreserved character of a URI: the delimiters, the control
// bytes, and bytes that are not ASCII.
std::string delimitersAndControlBytes() {
    std::string bytes;
    // An int counter can reach 0x100 and end the loop; an unsigned char would wrap from 255 to 0.
    for (int byte = 1; byte < 0x100; ++byte) {
        const char c = static_cast<char>(byte);
        // isalnum gets the int, from 1 to 255; a char above 127 may be negative, which the
        // function does not allow.
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') continue;
        bytes += c;
    }
    return bytes;
}

class Escapes : public ::testing::TestWithParam<Escape> {};

TEST_P(Escapes, BuildParseBuildIsStable) {
    const auto& row = GetParam();
    Impl impl("escape");
    if (row.serial) {
        impl.ComPath.set(row.text);
        // Setting ComPath directly builds nothing; this setter, called with the value already
        // held, triggers the build.
        impl.Set_Timeout(15000);
    } else {
        impl.Set_ConnectionType(classic_interface::Tcp);
        impl.Set_IPAddress(row.text);
        impl.Set_UseIPAddress(true);
    }
    const std::string built = impl.Get_ConnectionURI();
    // Stops the test here, since the checks below read the URI and mean nothing if it does not
    // parse.
    ASSERT_TRUE(orvanta::isConnectUriValid(built)) << built;
    // Unescaped, "a&protocol=v2" or "/dev/a?baudrate=2400" could bring in a second key or displace
    // one; the exact list rules out both.
    EXPECT_EQ(keysOf(built), row.serial ? (std::vector<std::string>{"timeout", "protocol", "baudrate"})
                                        : (std::vector<std::string>{"timeout", "protocol"}))
        << built;
    // For "evil?timeout=1" a leaked query would give 1 here.
    EXPECT_EQ(orvanta::getUriQueryValue(built, "timeout"), "15000");

    // A fresh object, so the text it returns can only come from the URI.
    Impl reader("escape");
    reader.Set_ConnectionURI(built);
    EXPECT_EQ(row.serial ? reader.ComPath.get() : reader.Get_IPAddress(), row.text) << built;
    // Called in both cases because it forces a rebuild from what was parsed; for a TCP URI it also
    // selects IPAddress, the property under test.
    reader.Set_UseIPAddress(row.serial ? false : true);
    EXPECT_EQ(reader.Get_ConnectionURI(), built);
}

// Texts have to come back exactly as typed: "0:0::01" must not turn into "::1", and an empty host
// stays empty. The literal after "\x12" is split because the escape would otherwise take the
// following a as another hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, Escapes,
    ::testing::Values(Escape{"HostQuestionMark", false, "evil?timeout=1"}, Escape{"HostAmpersand", false, "a&protocol=v2"},
                      Escape{"HostHash", false, "h#frag"}, Escape{"HostSlash", false, "a/b"},
                      Escape{"HostPercent", false, "100%"}, Escape{"HostBlank", false, "my host"},
                      Escape{"HostColon", false, "a:99"}, Escape{"HostIPv6", false, "::1"},
                      Escape{"HostIPv6AsWritten", false, "0:0::01"},
                      Escape{"HostEmpty", false, ""}, Escape{"PathQuestionMark", true, "/dev/a?baudrate=2400"},
                      Escape{"PathHash", true, "/dev/a#b"}, Escape{"PathPercent", true, "/dev/100%"},
                      Escape{"PathBlank", true, "/dev/my port"}, Escape{"NameAmpersand", true, "COM1&baudrate=2400"},
                      Escape{"NameColon", true, "COM1:5"}, Escape{"NameSlash", true, "ttyS/0"},
                      // A host that starts like an IPv4 address is a name all the same.
                      Escape{"HostLikeIPv4ThenText", false, "10.0.0.1x"},
                      Escape{"HostLikeIPv4ThenKeys", false, "10.0.0.1?timeout=1&protocol=v2"},
                      Escape{"HostLikeIPv4ThenControlAndDelimiters", false, "92.168.137.111\x12" "a?b&timeout=1#x %/"},
                      Escape{"HostLikeIPv4ThenEveryDelimiter", false, "10.0.0.1" + delimitersAndControlBytes()},
                      Escape{"HostOfEveryDelimiter", false, delimitersAndControlBytes()},
                      Escape{"NameLikeIPv4ThenColon", true, "10.0.0.1:5"},
                      Escape{"NameLikeIPv4ThenEveryDelimiter", true, "10.0.0.1" + delimitersAndControlBytes()}),
    [](const auto& info) { return std::string(info.param.name); });

// The parse's error lines go to its own diagnostic logger, on only with log-flag bit 16.
TEST(ConnectionUri, DISABLED_ChildLogsParseErrorsByTheDiagnosticBit) {
    // The DISABLED_ prefix keeps this out of a normal run; the test below starts it in a child
    // process with the flags set.
    testsupport::LogLines::clear();
    Impl impl("child");
    impl.Set_ConnectionURI("serial://COM2?baudrate=fast&timeout=soon");
    // Read from the process itself, so the same body checks that the lines are there with the bit
    // and absent without it.
    const bool diagnostic = (ventrix::logFlags() & 16) != 0;
    EXPECT_EQ(testsupport::LogLines::contains('E', "invalid baudate value: fast, using default: 4800"), diagnostic);
    EXPECT_EQ(testsupport::LogLines::contains('E', "invalid timeout value: soon, using default: 15000"), diagnostic);
    // The values a fresh object holds: an unreadable number changes neither property, whether or
    // not it is logged.
    EXPECT_EQ(impl.Get_BaudRate(), 1);
    EXPECT_EQ(impl.Get_Timeout(), 15000);
}

TEST(ConnectionUri, ParseErrorsAreLoggedOnlyWithTheDiagnosticBit) {
    // One value with the bit and one without; each gets a process of its own, with the flags
    // passed in its environment.
    for (const char* flags : {"16", "0"}) {
        // The child is found by this text, so renaming the suite or the test above means changing
        // it here too.
        const auto child = testsupport::runChildTest("ConnectionUri.DISABLED_ChildLogsParseErrorsByTheDiagnosticBit",
                                                     {{"ORVANTA_LOG_FLAGS", flags}});
        EXPECT_TRUE(child.childTestPassed()) << flags << "\n" << child.describe();
    }
}

}  // namespace
}  // namespace orvanta::test
