/*
 * Checks that hex dumps hide the bytes which a live guard or finder object marks as secret. Each
 * test marks part of a local buffer, dumps it with secretAwareHex or appendSecretAwareHex, and
 * compares the text, where a hidden byte shows as two stars. A mark lasts as long as the object
 * that made it and counts only on the thread that made it, so the inner blocks and short-lived
 * threads are part of what is tested.
 */
#include "tools/log/secret_bytes.hpp"

#include <array>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

using ventrix::SecretBytes;
using ventrix::secretAwareHex;

TEST(SecretBytes, MarkedRangeShowsAsStarsOnlyWhileTheGuardLives) {
    std::array<std::uint8_t, 7> frame{0x02, 0x05, 0x13, 0x1E, 0x00, 0x00, 0x00};
    {
        // Marks offsets 3 to 6, so 1E and the three zeros are hidden and the first three bytes
        // stay readable.
        SecretBytes guard(frame.data() + 3, 4);
        EXPECT_EQ(secretAwareHex(frame.data(), frame.size()), "02 05 13 ** ** ** **");
    }
    EXPECT_EQ(secretAwareHex(frame.data(), frame.size()), "02 05 13 1E 00 00 00");
}

TEST(SecretBytes, MarksAreOwnedByTheMarkingThread) {
    std::array<std::uint8_t, 2> frame{0xAB, 0xCD};
    SecretBytes guard(frame.data(), 1);
    std::string seenElsewhere;
    // Joined at once, so the string is complete before it is compared and the dump runs while this
    // thread's guard is alive.
    std::thread([&] { seenElsewhere = secretAwareHex(frame.data(), frame.size(), ""); }).join();
    EXPECT_EQ(seenElsewhere, "ABCD");
    EXPECT_EQ(secretAwareHex(frame.data(), frame.size(), ""), "**CD");
}

TEST(SecretBytes, NestedGuardsReleaseIndependently) {
    std::array<std::uint8_t, 4> frame{1, 2, 3, 4};
    SecretBytes outer(frame.data(), 2);
    {
        SecretBytes inner(frame.data() + 2, 1);
        EXPECT_EQ(secretAwareHex(frame.data(), frame.size()), "** ** ** 04");
    }
    EXPECT_EQ(secretAwareHex(frame.data(), frame.size()), "** ** 03 04");
    EXPECT_EQ(secretAwareHex(frame.data(), 0), "");
}

// The dump is appended in place, with the fast form (no secret, a one-byte separator) and the
// careful one agreeing on every byte value.
TEST(SecretBytes, AppendedDumpsOfEveryByteInEverySeparator) {
    std::vector<std::uint8_t> all(256);
    for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
    for (const std::string separator : {"", " ", ":-"}) {
        std::string expected = "<- ";
        for (int b = 0; b < 256; ++b) {
            if (b) expected += separator;
            expected += fmt::format("{:02X}", b);
        }
        std::string out = "<- ";
        ventrix::appendSecretAwareHex(out, all.data(), all.size(), separator);
        EXPECT_EQ(out, expected) << "'" << separator << "'";
        // Made after the unguarded dump and gone at the end of the round, so the next separator
        // starts with no secret again.
        const ventrix::SecretBytes guard(all.data() + 1, 1);
        out = "<- ";
        ventrix::appendSecretAwareHex(out, all.data(), 3, separator);
        EXPECT_EQ(out, "<- 00" + separator + "**" + separator + "02") << "'" << separator << "'";
    }
}

// A finder that hides every byte after the first zero byte of its region: what is secret
// depends on what arrived before it.
class AfterTheFirstZero final : public ventrix::SecretFinder {
public:
    AfterTheFirstZero(const std::uint8_t* region, std::size_t size) : SecretFinder(region, size), region_(region) {}
    bool isSecret(const std::uint8_t* p) const override {
        // Looks only at bytes before p, so the zero itself stays visible: offset 1 sees just 11,
        // offset 2 sees 00 and is hidden.
        for (const std::uint8_t* q = region_; q < p; ++q)
            if (*q == 0) return true;
        return false;
    }

private:
    const std::uint8_t* region_;
};

TEST(SecretFinder, IsAskedAboutTheBytesOfItsRegionWhileItLives) {
    std::array<std::uint8_t, 6> frame{0x11, 0x00, 0x22, 0x33, 0x44, 0x55};
    {
        // The last byte lies outside the region and is never asked about.
        AfterTheFirstZero finder(frame.data(), 5);
        EXPECT_EQ(secretAwareHex(frame.data(), frame.size()), "11 00 ** ** ** 55");
        // The dump starts past the zero, yet both bytes are hidden, because the finder searches
        // from the start of its region.
        EXPECT_EQ(secretAwareHex(frame.data() + 3, 2, ""), "****");
        std::string seenElsewhere;
        std::thread([&] { seenElsewhere = secretAwareHex(frame.data(), frame.size(), ""); }).join();
        EXPECT_EQ(seenElsewhere, "110022334455");
    }
    EXPECT_EQ(secretAwareHex(frame.data(), frame.size()), "11 00 22 33 44 55");
}
