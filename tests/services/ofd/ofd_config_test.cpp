// The operator's address: which hosts the sender takes, and the URI built from the parts.
#include <string>

#include <gtest/gtest.h>

#include "device/services/ofd/ofd_config.hpp"
#include "tests/support/case_name.hpp"

namespace orvanta {
namespace {

// Compares the URI that ofdUri builds from a host, port 21101 and a timeout of 30000 with the
// expected text, or expects no URI. A refused host must fail isOfdHost as well, so the two
// functions have to agree on refusals. The last test asks isOfdHost alone about the length limits
// of a name.
struct UriCase {
    const char* host;
    const char* uri;  // null: refused
};

class OfdUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(OfdUri, IsBuiltFromTheParts) {
    const auto& c = GetParam();
    const auto uri = ofdUri(OfdConfig(c.host, 21101, 30000, true, 30));
    if (c.uri == nullptr) {
        // The streamed *uri is evaluated only when the assertion fails, so an empty result is not
        // dereferenced here.
        EXPECT_FALSE(uri) << *uri;
        EXPECT_FALSE(isOfdHost(c.host));
    } else {
        ASSERT_TRUE(uri) << c.host;
        EXPECT_EQ(*uri, c.uri);
    }
}

// A bare IPv6 address gets brackets, which keep its colons apart from the port's; one already in
// brackets gets no second pair.
INSTANTIATE_TEST_SUITE_P(
    Hosts, OfdUri,
    ::testing::Values(UriCase{"ofd.example.ru", "tcp://ofd.example.ru:21101?timeout=30000"},
                      UriCase{"k-server1.ofd", "tcp://k-server1.ofd:21101?timeout=30000"},
                      UriCase{"localhost", "tcp://localhost:21101?timeout=30000"},
                      UriCase{"1and1.com", "tcp://1and1.com:21101?timeout=30000"},
                      UriCase{"192.168.0.10", "tcp://192.168.0.10:21101?timeout=30000"},
                      UriCase{"::1", "tcp://[::1]:21101?timeout=30000"},
                      UriCase{"[2001:db8::7]", "tcp://[2001:db8::7]:21101?timeout=30000"},
                      UriCase{"evil:9999#", nullptr}, UriCase{"a/b?timeout=1", nullptr}, UriCase{"", nullptr},
                      UriCase{"host name", nullptr}, UriCase{"-lead.example", nullptr},
                      UriCase{"trail-.example", nullptr}, UriCase{"a..b", nullptr}, UriCase{"ofd.example.", nullptr},
                      UriCase{"1.2.3", nullptr}, UriCase{"256.1.1.1", nullptr}, UriCase{"fe80::1%eth0", nullptr},
                      UriCase{"user@host", nullptr}, UriCase{"xn--d1acufc.xn--p1ai", "tcp://xn--d1acufc.xn--p1ai:21101?timeout=30000"},
                      UriCase{"\xD0\xBE\xD1\x84\xD0\xB4.\xD1\x80\xD1\x84", nullptr}),
    [](const auto& info) { return testsupport::caseName(std::string("host ") + info.param.host); });

TEST(OfdUri, ALabelOf64CharactersOrANameOver253AreRefused) {
    EXPECT_TRUE(isOfdHost(std::string(63, 'a') + ".ru"));
    EXPECT_FALSE(isOfdHost(std::string(64, 'a') + ".ru"));
    // Ten characters a turn give 260, and "ru" makes 262. Labels have nine characters, so only the
    // total length can refuse this name.
    std::string name;
    while (name.size() < 260) name += "abcdefghi.";
    EXPECT_FALSE(isOfdHost(name + "ru"));
}

}  // namespace
}  // namespace orvanta
