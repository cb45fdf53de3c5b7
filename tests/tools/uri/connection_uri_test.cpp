#include "tools/uri/connection_uri.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tools/log/log_text.hpp"

namespace {

namespace uri = ventrix::uri;

struct AddressCase {
    const char* text;
    const char* scheme;
    const char* host;
    const char* hostOrPath;
    std::optional<std::uint16_t> port;
};

TEST(ConnectionUri, TakesSchemeHostAddressAndPortApart) {
    const AddressCase cases[] = {
        {"serial://COM3", "serial", "COM3", "COM3", std::nullopt},
        {"serial:COM3", "serial", "", "COM3", std::nullopt},
        {"serial:///dev/ttyS0?baudrate=9600", "serial", "", "/dev/ttyS0", std::nullopt},
        {"tcp://192.168.1.10:7778", "tcp", "192.168.1.10", "192.168.1.10", 7778},
        {"tcp://:7778", "tcp", "", "", 7778},
        {"tcp://host", "tcp", "host", "host", std::nullopt},
        {"tcp://host:", "tcp", "host", "host", std::nullopt},
        {"tcp://host:0", "tcp", "host", "host", 0},
        {"tcp://host:65535", "tcp", "host", "host", 65535},
        {"tcp://host:65536", "tcp", "host", "host", std::nullopt},
        {"tcp://host:000080", "tcp", "host", "host", 80},
        {"tcp://host:99999999999999999999", "tcp", "host", "host", std::nullopt},
        {"tls://[::1]:443", "tls", "[::1]", "::1", 443},
        {"TCP://host:1", "TCP", "host", "host", 1},
        {"tcp://my%20host:5", "tcp", "my host", "my host", 5},
        {"tcp://user:secret@host:7/x#frag", "tcp", "host", "host", 7},
        {"tcpfd://123", "tcpfd", "123", "123", std::nullopt},
        {"tcpfd:///123", "tcpfd", "", "/123", std::nullopt},
        {"stub://", "stub", "", "", std::nullopt},
        // A host that only starts like an IPv4 address is a name, read whole with its port.
        {"tcp://10.0.0.1x:5555", "tcp", "10.0.0.1x", "10.0.0.1x", 5555},
        {"tcp://10.0.0.1.5:1", "tcp", "10.0.0.1.5", "10.0.0.1.5", 1},
        {"tcp://u@10.0.0.1-a:7/p", "tcp", "10.0.0.1-a", "10.0.0.1-a", 7},
        {"tcp://10.0.0.1%3Ftimeout=1&protocol=v2:7778", "tcp", "10.0.0.1?timeout=1&protocol=v2",
         "10.0.0.1?timeout=1&protocol=v2", 7778},
        {"tcp://92.168.137.111%12a%3Fb&timeout=1%23x%20%25%2F:7778", "tcp", "92.168.137.111\x12" "a?b&timeout=1#x %/",
         "92.168.137.111\x12" "a?b&timeout=1#x %/", 7778},
        {"serial://10.0.0.1x?baudrate=9600", "serial", "10.0.0.1x", "10.0.0.1x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = uri::parse(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(uri::scheme(*parsed), c.scheme);
        EXPECT_EQ(uri::host(*parsed), c.host);
        EXPECT_EQ(uri::hostOrPath(*parsed), c.hostOrPath);
        EXPECT_EQ(uri::port(*parsed), c.port);
    }
}

TEST(ConnectionUri, RefusesWhatIsNoAbsoluteUri) {
    const std::string bad[] = {
        "",
        "COM3",
        "/dev/ttyS0",
        "tcp://host name:7778",
        "tcp://host:77 78",
        "tcp://[::1:7778",
        "tcp://::1]:7778",
        "tcp://[::1]]:7778",
        "tcp://ho\x01st:1",
        "tcp://host:1?a=b\r\nc",
        std::string("tcp://host\0:1", 13),
        "tcp://host:1?x=%",
        "tcp://host:1?x=%zz",
        "1tcp://host",
        "tcp://host:1#a#b",
        // Text after the authority that is no path: the host or port would be cut short.
        "tcp://host:77x",
        "tcp://host:-1",
        "tcp://10.0.0.1:77x",
        "tcp://[::1]x:5",
        "tcp://u@:5x",
        "tcp://10.0.0.1x:5:6",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(ventrix::logText(text));
        EXPECT_FALSE(uri::parse(text));
    }
}

TEST(ConnectionUri, RefusesAnEncodedNulAnywhere) {
    for (const char* text : {"serial:///dev/ttyS0%00x", "tcp://127.0.0.1%00.evil:1", "tls://h:1?ca_path=/a%00b"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(uri::parse(text));
    }
}

TEST(ConnectionUri, SurvivesVeryLongUris) {
    const std::string longHost = "tcp://" + std::string(64 * 1024, 'a') + ":1";
    auto parsed = uri::parse(longHost);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(uri::host(*parsed).size(), 64u * 1024);
    EXPECT_EQ(uri::port(*parsed), 1);

    std::string manyKeys = "serial://COM1?";
    while (manyKeys.size() < 64 * 1024) manyKeys += "k=v&";
    manyKeys += "baudrate=9600";
    auto keys = uri::parse(manyKeys);
    ASSERT_TRUE(keys);
    EXPECT_EQ(uri::queryValue(*keys, "baudrate"), "9600");

    EXPECT_FALSE(uri::parse("tcp://" + std::string(64 * 1024, '[')));
}

// Keys written encoded inside such a host stay in the host: the query is the URI's own.
TEST(ConnectionUri, KeysInsideAHostThatStartsLikeAnIPv4AddressStayInTheHost) {
    auto parsed = uri::parse("tcp://10.0.0.1%3Ftimeout=1&protocol=v2:7778?timeout=15000&protocol=v1");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(uri::queryValue(*parsed, "timeout"), "15000");
    EXPECT_EQ(uri::queryValue(*parsed, "protocol"), "v1");
    EXPECT_EQ(uri::port(*parsed), 7778);
}

TEST(ConnectionUri, ReadsTheFirstMatchingQueryValueDecoded) {
    const std::string text =
        "serial://COM1?baudrate=9600&baudrate=115200&parity=even+odd&name=a%20b%2Bc&flag&empty="
        "&Key=upper&ca%5Fpath=/etc/ca.pem#baudrate=1";
    auto parsed = uri::parse(text);
    ASSERT_TRUE(parsed);
    const std::pair<const char*, const char*> cases[] = {
        {"baudrate", "9600"},        // the first of two counts
        {"parity", "even odd"},      // "+" reads as a blank
        {"name", "a b+c"},           // %20 is a blank, %2B a plus
        {"flag", ""},                // no "="
        {"empty", ""},
        {"key", ""},                 // keys are case-sensitive
        {"Key", "upper"},
        {"ca_path", "/etc/ca.pem"},  // the key is decoded too
        {"missing", ""},
    };
    for (const auto& [key, value] : cases) EXPECT_EQ(uri::queryValue(*parsed, key), value) << key;
}

TEST(ConnectionUri, AnEmptyQueryHasNoValuesAlsoBeforeAFragment) {
    for (const char* text : {"serial://COM1?", "serial://COM1?#0", "tcp://host:1?#", "serial:COM3?#baudrate=1"}) {
        auto parsed = uri::parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(uri::queryValue(*parsed, "baudrate"), "") << text;
        EXPECT_EQ(uri::queryValue(*parsed, ""), "") << text;
    }
}

TEST(ConnectionUri, ReadsUnsignedNumbersLikeTheCConversions) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> as32;
        std::optional<std::uint64_t> as64;
    };
    const Case cases[] = {
        {"9600", 9600, 9600},
        {"9600x", 9600, 9600},
        {"  +42", 42, 42},
        {"\t7 8", 7, 7},
        {"-1", 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu},
        {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"4294967296", std::nullopt, 4294967296u},
        {"18446744073709551615", std::nullopt, 0xFFFFFFFFFFFFFFFFu},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"- 1", std::nullopt, std::nullopt},
        {"0x10", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r32 = uri::readUnsigned32(c.text);
        auto r64 = uri::readUnsigned64(c.text);
        EXPECT_EQ(r32 ? std::optional<std::uint64_t>(*r32) : std::nullopt, c.as32);
        EXPECT_EQ(r64, c.as64);
    }
    // Reading stops at an embedded NUL like at any other non-digit.
    EXPECT_EQ(uri::readUnsigned32(std::string_view("12\0" "34", 5)), 12u);
}

}  // namespace
