/*
 * Checks the conversion of hex text to bytes and back, first each direction against fixed cases,
 * then both together on a megabyte of random bytes. Reading is lenient and writing is exact, so
 * every written form, upper or lower case, spaced or not, must read back to the same bytes.
 */
#include "tools/codepage/hex_text.hpp"

#include <random>

#include <gtest/gtest.h>

using ventrix::hexToBytes;
using ventrix::toHexString;
using Bytes = std::vector<std::uint8_t>;

TEST(HexToBytes, ReadsDigitPairsAndSkipsEverythingElse) {
    const Bytes eight{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const std::vector<std::pair<std::string, Bytes>> cases{
        {"0123456789ABCDEF", eight},
        {"01 23 45 67 89 ab cd ef", eight},
        {"01:23:45:67:89:Ab:cD:eF", eight},
        {"0x01", {0x00}},  // x is skipped, so the digits pair as 00 and a lone 1
        {"ABC", {0xAB}},
        {"A", {}},
        {"", {}},
        {"ghijklmnop", {}},
        {"Привет 7F", {0x7F}},
        {std::string("\0" "1\xFF" "2", 4), {0x12}},
    };
    // Pairs form across skipped characters, so 1 and 2 with a 0xFF between them give 0x12. A digit
    // left without a partner is dropped: "ABC" gives only 0xAB.
    for (const auto& [text, bytes] : cases) EXPECT_EQ(hexToBytes(text), bytes) << text;
}

TEST(ToHexString, CaseAndSpacing) {
    const Bytes bytes{0x0A, 0xFF};
    EXPECT_EQ(toHexString(bytes), "0AFF");
    EXPECT_EQ(toHexString(bytes, false, true), "0A FF");
    EXPECT_EQ(toHexString(bytes, true, false), "0aff");
    EXPECT_EQ(toHexString(bytes, true, true), "0a ff");
    EXPECT_EQ(toHexString({0x00}, false, true), "00");
    EXPECT_EQ(toHexString({}, true, true), "");
}

TEST(HexText, MegabyteRoundTripsInEveryForm) {
    std::mt19937 random(11);
    Bytes bytes(1u << 20);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    for (bool lower : {false, true})
        for (bool spaced : {false, true}) {
            const auto text = toHexString(bytes, lower, spaced);
            // Blanks stand only between bytes: two digits for each of n bytes and n - 1 blanks
            // make 3n - 1.
            EXPECT_EQ(text.size(), spaced ? 3 * bytes.size() - 1 : 2 * bytes.size());
            EXPECT_EQ(hexToBytes(text), bytes);
        }
}
