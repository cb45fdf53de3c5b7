// The conversions between JSON values and property values: base64 bytes, texts, enumeration
// names, and the kind test every setter makes before it calls a member.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "bindings/jsonrpc/error.hpp"
#include "bindings/jsonrpc/values.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using boost::json::value;
using CI = classic_interface;

// The tests compare this text as well as the exception's type, because dataflow_exception carries
// its other failures under the same type and only what() tells them apart.
constexpr const char* kNotBase64 = "attempt to decode a value not in base64 char set";

// The code and message a conversion failed with; {0, ""} when it did not fail.
std::pair<int, std::string> failureOf(const std::function<void()>& conversion) {
    // Only system_error is turned into a pair. Any other exception leaves the helper and fails the
    // calling test, so a conversion that throws the wrong type cannot pass for one that succeeded.
    // The category is dropped, leaving callers to compare numbers alone.
    try {
        conversion();
    } catch (const boost::system::system_error& failure) {
        return {failure.code().value(), failure.code().message()};
    }
    return {0, ""};
}

TEST(JsonRpcBase64, BytesRoundTripWithTheirPadding) {
    // Entry n is the encoding of the n bytes 0, 1, ... n-1, so the index doubles as the length.
    // Lengths 0 to 7 take each remainder modulo 3 at least twice: 4 bytes leave one over and end
    // in "==", 5 leave two and end in "=".
    const char* expected[] = {"", "AA==", "AAE=", "AAEC", "AAECAw==", "AAECAwQ=", "AAECAwQF", "AAECAwQFBg=="};
    for (std::uint8_t n = 0; n <= 7; ++n) {
        Bytes bytes;
        for (std::uint8_t b = 0; b < n; ++b) bytes.push_back(b);
        const value text = json_rpc::to_base64(bytes);
        ASSERT_TRUE(text.is_string());
        EXPECT_EQ(text.get_string(), expected[n]);
        EXPECT_EQ(json_rpc::from_base64(text), bytes) << expected[n];
    }
    // The bits of FB FF BF regroup into the sixes 62, 63, 62, 63, which reach the last two
    // characters of the alphabet. The small bytes above never get there.
    EXPECT_EQ(json_rpc::to_base64(Bytes{0xFB, 0xFF, 0xBF}).get_string(), "+/+/");
}

TEST(JsonRpcBase64, DecodesEveryPaddingForm) {
    // Padding may be whole, short or absent. In "Q=I=" the sixes are 16, 0, 8, 0, giving the bytes
    // 40 02 00, and the single trailing '=' drops the last one. "====" decodes to three zero bytes
    // and has four '=' to drop, so the count has to stop at three.
    const std::pair<const char*, Bytes> cases[] = {
        {"QQ==", {0x41}}, {"QQ=", {0x41}}, {"QQ", {0x41}}, {"QUI=", {0x41, 0x42}},
        {"QUI", {0x41, 0x42}}, {"QUJD", {0x41, 0x42, 0x43}}, {"", {}},
        // '=' reads as zero bits wherever it stands; only the trailing ones drop bytes.
        {"Q=I=", {0x40, 0x02}},
        // Never more bytes dropped than there are.
        {"====", {}},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(json_rpc::from_base64(value(text)), bytes) << text;
    }
}

TEST(JsonRpcBase64, RefusesWhatIsNotBase64) {
    // A lone character left after the groups of four, as in "Q" and "QUJDR", holds six bits and
    // cannot fill a byte. Line ends and spaces are refused rather than skipped, and so are '-' and
    // '_' of the URL alphabet. The explicit length 4 keeps the NUL inside the text.
    const std::string cases[] = {
        "QQ\n", "Q Q=", "Q", "QUJDR", "-A==", "_A==", std::string("QQ\0=", 4), "\xC3\xA9==", "QUJD\r\n",
    };
    for (const std::string& text : cases) {
        try {
            json_rpc::from_base64(value(text));
            // Reached only when nothing was thrown. Without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "accepted " << text;
        } catch (const boost::archive::iterators::dataflow_exception& failure) {
            EXPECT_STREQ(failure.what(), kNotBase64) << text;
        }
    }
}

// The codec's tables give what Boost.Serialization's base64 iterators give, for every byte value
// in every position and every length of the last group, both ways.
TEST(JsonRpcBase64, AgreesWithTheArchiveIterators) {
    namespace it = boost::archive::iterators;
    using Writer = it::base64_from_binary<it::transform_width<const std::uint8_t*, 6, 8>>;
    using Reader = it::transform_width<it::binary_from_base64<const char*>, 8, 6>;
    // The largest size, 770, holds 256 whole groups of three and two bytes more, enough for each
    // position in a group to meet every byte value.
    for (std::size_t size = 0; size <= 3 * 256 + 2; ++size) {
        Bytes bytes(size);
        // 167 is odd, so stepping i by 3 adds 501, again odd, and 256 such steps visit all 256
        // values modulo 256. A multiplier sharing a factor with 256 would leave values out. Adding
        // size shifts the pattern from one length to the next.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 167 + size);
        std::string expected(Writer(bytes.data()), Writer(bytes.data() + size));
        // The iterators write no padding, so it is added here: size 4 gives (3 - 1) % 3 = 2 signs,
        // and size 3 gives 3 % 3 = 0 rather than 3.
        expected.append((3 - size % 3) % 3, '=');
        const value text = json_rpc::to_base64(bytes);
        ASSERT_EQ(text.get_string(), expected) << size;

        // Unpadded, as the iterators read it.
        const std::string bare = expected.substr(0, expected.find('='));
        // When there is no padding, find returns npos and substr keeps the whole text, so sizes
        // divisible by three take the same path.
        Bytes read(Reader(bare.data()), Reader(bare.data() + bare.size()));
        EXPECT_EQ(read, bytes) << size;
        EXPECT_EQ(json_rpc::from_base64(value(bare)), bytes) << size;
        EXPECT_EQ(json_rpc::from_base64(text), bytes) << size;
    }
}

TEST(JsonRpcStrings, StopAtTheFirstNulBothWaysAndKeepOtherBytes) {
    // The lengths 5 and 2 are needed because a string built from a bare literal would already end
    // at the NUL. The last case is not valid UTF-8 and must come through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {std::string("\0x", 2), ""},
        {"plain", "plain"},
        {"\xFF\xFE bytes \x80", "\xFF\xFE bytes \x80"},
    };
    for (const auto& [text, kept] : cases) {
        EXPECT_EQ(json_rpc::string_from_json(value(text)), kept);
        EXPECT_EQ(json_rpc::string_to_json(text), value(kept));
    }
}

// The list must hold every name of E, numbered from 0 without gaps, because its size is taken
// below as the first number that has no name.
template <class E>
void expectNames(const std::vector<std::pair<int, const char*>>& names) {
    for (const auto& [number, name] : names) {
        EXPECT_EQ(json_rpc::enum_to_json(static_cast<E>(number)), value(name));
        EXPECT_EQ(json_rpc::enum_from_name<E>(name), static_cast<E>(number)) << name;
        EXPECT_EQ(json_rpc::enum_from_json<E>(value(name)), static_cast<E>(number)) << name;
        EXPECT_EQ(json_rpc::enum_from_json<E>(value(number)), static_cast<E>(number)) << name;
    }
    // Six code pages numbered 0 to 5 make 6 the unnamed one. It is written as a plain number, as
    // is -1, so a getter never fails on a value it does not know. If a name is added to the
    // conversion but not to the list, this check fails.
    const int unnamed = static_cast<int>(names.size());
    EXPECT_EQ(json_rpc::enum_to_json(static_cast<E>(unnamed)), value(unnamed));
    EXPECT_EQ(json_rpc::enum_to_json(static_cast<E>(-1)), value(-1));
}

TEST(JsonRpcEnumerations, ConvertByTheirNamesBothWays) {
    expectNames<CI::TCodePage>({{0, "CODE_PAGE_DEFAULT"},
                                {1, "CODE_PAGE_RUSSIAN"},
                                {2, "CODE_PAGE_ARMENIAN_UNICODE"},
                                {3, "CODE_PAGE_ARMENIAN_ANSI"},
                                {4, "CODE_PAGE_KAZAKH_UNICODE"},
                                {5, "CODE_PAGE_TURKMEN_UNICODE"}});
    expectNames<CI::TConnectionType>(
        {{0, "Local"}, {1, "ServerTcp"}, {2, "ServerDCOM"}, {3, "ESCAPE"}, {4, "NotUsed"}, {5, "Emulator"}, {6, "Tcp"}});
    expectNames<CI::TBarcodeAlignment>({{0, "baCenter"}, {1, "baLeft"}, {2, "baRight"}});
    expectNames<CI::TBinaryConversion>({{0, "BINARY_CONVERSION_NONE"}, {1, "BINARY_CONVERSION_HEX"}});
    expectNames<CI::TFinishDocumentMode>({{0, "fdmTrailerDisabled"}, {1, "fdmTrailerEnabled"}});
}

TEST(JsonRpcEnumerations, NearMissesAreInvalidParams) {
    // Matching is exact in case, spaces and length, and "baCenter" is a name of another
    // enumeration. "Tcp" followed by a NUL must be refused too, so names are compared at full
    // length, unlike property texts, which stop at the first NUL.
    const std::string nearMisses[] = {"tcp", " Tcp", "Tcp ", "TCP", "Tc", "Tcpp", "", "baCenter", std::string("Tcp\0", 4)};
    for (const std::string& name : nearMisses) {
        try {
            json_rpc::enum_from_json<CI::TConnectionType>(value(name));
            ADD_FAILURE() << "accepted '" << name << "'";
        } catch (const boost::system::system_error& failure) {
            // Comparing whole error codes checks the category along with the number. The detail
            // about the enum string appears only in what(), while message() stays the fixed text
            // of the code.
            EXPECT_EQ(failure.code(), json_rpc::make_error_code(json_rpc::error::invalid_params));
            EXPECT_EQ(failure.code().message(), "Invalid params");
            EXPECT_NE(std::string(failure.what()).find("invalid enum string value: "), std::string::npos);
        }
    }
}

TEST(JsonRpcEnumerations, NumbersPassWithoutANameWithinThirtyTwoBits) {
    EXPECT_EQ(json_rpc::enum_from_json<CI::TCodePage>(value(99)), static_cast<CI::TCodePage>(99));
    EXPECT_EQ(json_rpc::enum_from_json<CI::TCodePage>(value(-1)), static_cast<CI::TCodePage>(-1));
    // 4294967297 is 2^32 + 1, whose low 32 bits are 1. Cut down silently, it would select
    // CODE_PAGE_RUSSIAN.
    EXPECT_EQ(failureOf([] { json_rpc::enum_from_json<CI::TCodePage>(value(4294967297LL)); }).first, -32602);
    // The stored kind decides, not the numeric value: 6 is Tcp as an int64, yet 6.0 and an
    // unsigned 6 are refused. Code 32 is the "not a string" error, since the string reading is the
    // last one tried.
    EXPECT_EQ(failureOf([] { json_rpc::enum_from_json<CI::TConnectionType>(value(6.0)); }).first, 32);
    EXPECT_EQ(failureOf([] { json_rpc::enum_from_json<CI::TConnectionType>(value(true)); }).first, 32);
    EXPECT_EQ(failureOf([] { json_rpc::enum_from_json<CI::TConnectionType>(value(std::uint64_t{6})); }).first, 32);
}

// Which kinds a setter of each declared type accepts, and the error of every other kind.
TEST(JsonRpcKinds, EveryWrongKindRaisesTheErrorOfItsType) {
    using Check = std::function<void(const value&)>;
    struct Case {
        const char* type;
        Check convert;
        // Names from the kinds table below. A kind missing here must raise refusal, so the two
        // tables have to spell the kinds alike.
        std::vector<const char*> accepted;
        std::pair<int, const char*> refusal;
    };
    const std::pair<int, const char*> notInt64{33, "value is not a std::int64_t number"};
    const std::pair<int, const char*> notString{32, "value is not a string"};
    // The bool setter takes an int64 and refuses JSON true, and the double setter refuses the
    // integer 1. An enumeration takes two kinds but reports only the string error.
    const Case cases[] = {
        {"int", [](const value& v) { json_rpc::from_json<int>(v); }, {"int64"}, notInt64},
        {"unsigned int", [](const value& v) { json_rpc::from_json<unsigned int>(v); }, {"int64"}, notInt64},
        {"long long", [](const value& v) { json_rpc::from_json<long long>(v); }, {"int64"}, notInt64},
        {"unsigned long long", [](const value& v) { json_rpc::from_json<unsigned long long>(v); }, {"int64"}, notInt64},
        {"bool", [](const value& v) { json_rpc::from_json<bool>(v); }, {"int64"}, notInt64},
        {"double", [](const value& v) { json_rpc::from_json<double>(v); }, {"double"}, {35, "value is not a double"}},
        {"string", [](const value& v) { json_rpc::from_json<std::string>(v); }, {"string"}, notString},
        {"bytes", [](const value& v) { json_rpc::from_json<Bytes>(v); }, {"string"}, notString},
        {"enumeration", [](const value& v) { json_rpc::from_json<CI::TBarcodeAlignment>(v); }, {"int64", "string"},
         notString},
    };
    // Each sample has to be a valid value for every type that accepts its kind, so that a failure
    // can come only from the kind. The uint64 is 2^63, one above the largest int64.
    const std::pair<const char*, value> kinds[] = {
        {"null", value(nullptr)},
        {"bool", value(true)},
        {"int64", value(1)},
        {"uint64", value(std::uint64_t{1} << 63)},
        {"double", value(1.0)},
        // A name and base64 text alike, so that the string readers take it.
        {"string", value("baLeft")},
        {"array", value(boost::json::array{1})},
        {"object", value(boost::json::object{{"a", 1}})},
    };
    for (const Case& c : cases) {
        for (const auto& [kind, sample] : kinds) {
            // The init-capture copies kind because C++17 lambdas cannot capture a structured
            // binding directly. Going through std::string compares the characters, not the
            // pointers.
            const bool accepted = std::find_if(c.accepted.begin(), c.accepted.end(), [kind = kind](const char* a) {
                                      return std::string(a) == kind;
                                  }) != c.accepted.end();
            try {
                c.convert(sample);
                // Checked on both paths: here a wrong kind that was taken fails, and in the
                // handler a right kind that was refused.
                EXPECT_TRUE(accepted) << c.type << " took " << kind;
            } catch (const boost::system::system_error& failure) {
                EXPECT_FALSE(accepted) << c.type << " refused " << kind;
                EXPECT_EQ(failure.code().value(), c.refusal.first) << c.type << " given " << kind;
                EXPECT_EQ(failure.code().message(), c.refusal.second) << c.type << " given " << kind;
            }
        }
    }
}

TEST(JsonRpcNumbers, SettersPassTheLowBitsOfTheirNumber) {
    EXPECT_EQ(json_rpc::from_json<int>(value(-1)), -1);
    // 32-bit setters take anything from -2^31 to 2^32 - 1, whatever their sign. 4294967295 has all
    // 32 low bits set, which an int reads as -1, and -1 becomes 4294967295 in the unsigned setter.
    EXPECT_EQ(json_rpc::from_json<int>(value(4294967295LL)), -1);
    EXPECT_EQ(json_rpc::from_json<unsigned int>(value(-1)), 4294967295U);
    EXPECT_EQ(json_rpc::from_json<unsigned long long>(value(-1)), 18446744073709551615ULL);
    // The magnitude is 2^53 + 1, the first integer a double cannot hold, so a detour through
    // floating point would show.
    EXPECT_EQ(json_rpc::from_json<long long>(value(-9007199254740993LL)), -9007199254740993LL);
    EXPECT_FALSE(json_rpc::from_json<bool>(value(0)));
    EXPECT_TRUE(json_rpc::from_json<bool>(value(2)));
    // 2^32 has only zeros in its low 32 bits, so the test against zero must use the full 64-bit
    // number.
    EXPECT_TRUE(json_rpc::from_json<bool>(value(4294967296LL)));
    EXPECT_EQ(json_rpc::from_json<double>(value(5.0)), 5.0);
    // Beyond both 32-bit ranges a number would set another number than the one sent.
    for (long long outside : {4294967296LL, 4294967297LL, -2147483649LL}) {
        // Truncated, 4294967297 would arrive as 1 and -2147483649 as 2147483647.
        EXPECT_EQ(failureOf([=] { json_rpc::from_json<int>(value(outside)); }).first, -32602) << outside;
        EXPECT_EQ(failureOf([=] { json_rpc::from_json<unsigned int>(value(outside)); }).first, -32602) << outside;
    }
    // The lowest number accepted. It is written as a subtraction because 2147483648 does not fit
    // an int before the minus applies.
    EXPECT_EQ(json_rpc::from_json<int>(value(-2147483648LL)), -2147483647 - 1);
}

TEST(JsonRpcNumbers, GettersWriteTheKindOfTheirType) {
    // The kind needs its own check, because Boost.JSON's == treats equal integers as equal whether
    // they are stored signed or unsigned.
    EXPECT_TRUE(json_rpc::to_json(-12).is_int64());
    EXPECT_EQ(json_rpc::to_json(-12), value(-12));
    EXPECT_TRUE(json_rpc::to_json(4294967295U).is_uint64());
    EXPECT_EQ(json_rpc::to_json(4294967295U).get_uint64(), 4294967295U);
    EXPECT_TRUE(json_rpc::to_json(-5LL).is_int64());
    EXPECT_EQ(json_rpc::to_json(18446744073709551615ULL).get_uint64(), 18446744073709551615ULL);
    // Getter and setter differ here: a bool is written as JSON true or false, but from_json<bool>
    // reads only an int64.
    EXPECT_TRUE(json_rpc::to_json(true).is_bool());
    EXPECT_TRUE(json_rpc::to_json(5.0).is_double());
    EXPECT_EQ(json_rpc::to_json(Bytes{0x41}), value("QQ=="));
    EXPECT_EQ(json_rpc::to_json(CI::Tcp), value("Tcp"));
}

}  // namespace
