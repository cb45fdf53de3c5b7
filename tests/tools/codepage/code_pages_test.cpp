// glibc's iconv is the reference for what each byte of the two code pages means.
#include "tools/codepage/code_pages.hpp"

#include <iconv.h>

#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace ventrix;

namespace {

// Owns one iconv descriptor for one direction of conversion and closes it at the end of its life.
// Hand it on by reference, as iconvCharacterLength takes it, because a copy would close the same
// descriptor again.
class Iconv {
public:
    // iconv_open takes the target first and the source second. A failure is kept as the value -1,
    // which usable() reports and the destructor must not close.
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole text converted, or nothing when iconv refuses any part of it.
    std::optional<std::string> operator()(const std::string& text) const {
        // Puts the descriptor back into its initial state, so that a conversion refused halfway
        // leaves nothing behind for the next call.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv wants a pointer to writable input, hence the copy. Four output bytes for each
        // input byte cover the widest case used here, one ASCII byte turning into one UTF-32 unit.
        std::string in = text, out(text.size() * 4 + 4, '\0');
        char* src = in.data();
        char* dst = out.data();
        std::size_t srcLeft = in.size(), dstLeft = out.size();
        // iconv also returns -1 for a character cut off by the end of the input, so an incomplete
        // text counts as refused too.
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        // dstLeft is the room not used: for "a" the buffer has 8 bytes, 7 are left, and the result
        // keeps 1.
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t cd_;
};

// Encodes by plain arithmetic up to U+FFFF and no further. U+0416 becomes 0xD0 0x96: its upper
// bits, 0x10, go into the lead and its low six, 0x16, into the continuation byte. Surrogates
// aren't rejected but come out as three bytes, which the test of the marked conversion relies on.
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The count of one makes byte(0) a string that holds a NUL, not an empty string.
std::string byte(int b) { return std::string(1, static_cast<char>(b)); }

// The same six letters in three encodings: twelve bytes in UTF-8, six in each code page.
const std::string kPrivetUtf8 = "Привет";
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kPrivet866 = "\x8F\xE0\xA8\xA2\xA5\xE2";

}  // namespace

TEST(Windows1251, EveryAssignedByteAgreesWithIconvBothWays) {
    Iconv toUtf8("UTF-8", "CP1251"), fromUtf8("CP1251", "UTF-8");
    ASSERT_TRUE(toUtf8.usable() && fromUtf8.usable());
    int assigned = 0;
    for (int b = 1; b < 256; ++b) {
        auto expected = toUtf8(byte(b));
        // A byte iconv refuses has no character to compare with; the count after the loop makes
        // sure that no more than the expected one is passed over.
        if (!expected) continue;
        ++assigned;
        // The flag starts out false so that a true afterwards proves the conversion set it. A
        // replacement of 0 means none: a character the code page lacks would then fail instead of
        // being replaced.
        bool ok = false;
        EXPECT_EQ(cp1251ToUtf8(byte(b), &ok), *expected) << std::hex << b;
        EXPECT_TRUE(ok);
        ok = false;
        EXPECT_EQ(utf8ToCp1251(*expected, &ok, 0), byte(b)) << std::hex << b;
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(assigned, 127 + 127);  // ASCII without NUL, and all of 0x80..0xFF but 0x98
}

// The conversion to UTF-8 takes eight bytes a step, mixing one-, two- and three-byte
// characters in a step: every assigned byte in one text, shifted through every offset.
TEST(Windows1251, OneTextOfEveryAssignedByteAgreesWithIconvAtEveryOffset) {
    Iconv toUtf8("UTF-8", "CP1251");
    std::string every;
    for (int b = 1; b < 256; ++b) {
        if (b != 0x98) every += byte(b);
    }
    // Eight shifts put each byte of the text at every position of an eight-byte step, and the
    // second copy adds the seam where the last byte meets the first.
    for (std::size_t shift = 0; shift < 8; ++shift) {
        const std::string text = std::string(shift, 'a') + every + every;
        ASSERT_EQ(cp1251ToUtf8(text), toUtf8(text).value()) << shift;
    }
}

TEST(Windows1251, CharactersOutsideTheCodePageAreExactlyThoseIconvRefuses) {
    Iconv fromUtf8("CP1251", "UTF-8");
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        // Surrogates are not characters, so their encoded form is malformed input and not a
        // character outside the code page.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const auto text = utf8(cp);
        auto expected = fromUtf8(text);
        bool ok = false;
        // Where iconv refuses, exactly one replacement is expected. Replacing still counts as
        // success, so the flag stays true.
        ASSERT_EQ(utf8ToCp1251(text, &ok, '?'), expected.value_or("?")) << std::hex << static_cast<unsigned>(cp);
        ASSERT_TRUE(ok);
    }
}

TEST(Windows1251, UnassignedByte98BecomesABlankAndTheTextGoesOn) {
    Iconv toUtf8("UTF-8", "CP1251");
    EXPECT_FALSE(toUtf8("\x98"));
    bool ok = false;
    // Here the conversion parts from iconv on purpose. The literal is split because B is a hex
    // digit and would otherwise be read as part of the escape before it.
    EXPECT_EQ(cp1251ToUtf8("A\x98" "B\xC0", &ok), "A B\xD0\x90");
    EXPECT_TRUE(ok);
}

TEST(Windows1251, LettersAndSigns) {
    EXPECT_EQ(cp1251ToUtf8("\xC0\xE0"), "\xD0\x90\xD0\xB0");
    EXPECT_EQ(cp1251ToUtf8("\x88"), "\xE2\x82\xAC");
    EXPECT_EQ(cp1251ToUtf8(kPrivet1251), kPrivetUtf8);
    // The length is given because a string built from the bare literal would end at the NUL.
    EXPECT_EQ(cp1251ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(cp1251ToUtf8(""), "");
}

TEST(Utf8ToWindows1251, EdgeCasesGiveTheirTextAndFlag) {
    struct Case {
        std::string what, text;
        char replacement;
        std::string result;
        bool ok;
    };
    // With a replacement, an unmappable two- or three-byte character is replaced. A byte that
    // can't start such a character, or a four-byte lead, fails and empties the result in spite of
    // it. A character cut off by the end is the exception: without a replacement the flag is
    // false, but the text before it is kept.
    const std::vector<Case> cases{
        {"Cyrillic", kPrivetUtf8, 0, kPrivet1251, true},
        {"euro sign, three bytes", "5 €", 0, "5 \x88", true},
        {"empty", "", 0, "", true},
        {"NUL kept", std::string("a\0b", 3), 0, std::string("a\0b", 3), true},
        {"unmappable, no replacement", "a中b", 0, "", false},
        {"unmappable, replaced", "a中b", '?', "a?b", true},
        {"unmappable two-byte character", "\xC2\x98", '?', "?", true},
        {"four-byte character", "a😀b", '?', "", false},
        {"four-byte character, no replacement", "a😀b", 0, "", false},
        {"stray continuation byte", "ab\x80", '?', "", false},
        {"overlong lead 0xC1", "\xC1\x81", '?', "", false},
        {"overlong NUL", "\xC0\x80", '?', "", false},
        {"overlong three-byte form", "x\xE0\x80\x80", '?', "x?", true},
        {"lead byte 0xFF", "\xFF", '?', "", false},
        {"cut after a two-byte lead, no replacement", "ab\xD0", 0, "ab", false},
        {"cut after a two-byte lead, replaced", "ab\xD0", '?', "ab?", true},
        {"cut inside a three-byte character", "ab\xE2\x82", '?', "ab?", true},
        // Continuation bytes are taken as they come: the letter after a lone lead is part of
        // the broken character.
        {"lead followed by ASCII", "\xD0" "AB", '?', "?B", true},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected flag makes a call that leaves it untouched
        // fail.
        bool ok = !c.ok;
        EXPECT_EQ(utf8ToCp1251(c.text, &ok, c.replacement), c.result) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
    }
    EXPECT_EQ(utf8ToCp1251("a中b"), "a?b") << "the replacement is ? unless said otherwise";
    EXPECT_EQ(utf8ToCp1251(kPrivetUtf8, nullptr, 0), kPrivet1251);
}

TEST(Cp866, SharedCharactersAgreeWithIconvAndRoundTrip) {
    Iconv from1251("UTF-8", "CP1251"), from866("UTF-8", "CP866");
    ASSERT_TRUE(from1251.usable() && from866.usable());
    int shared = 0;
    for (int b = 0x80; b < 256; ++b) {
        const std::string cp866 = cp1251ToCp866(byte(b));
        ASSERT_EQ(cp866.size(), 1u);
        // A blank is how the conversion says that CP866 lacks the character. Only bytes from 0x80
        // up are tried, so it can't be mistaken for a real blank passed through.
        if (cp866 == " ") continue;
        ++shared;
        EXPECT_EQ(cp866ToCp1251(cp866), byte(b)) << std::hex << b;
        // 0x95 is the Windows bullet U+2022, CP866 0xF9 the bullet operator U+2219: the same
        // dot on a receipt, two characters to Unicode.
        if (b == 0x95) {
            EXPECT_EQ(cp866, "\xF9");
            continue;
        }
        EXPECT_EQ(from866(cp866), from1251(byte(b))) << std::hex << b;
    }
    // The 64 are the letters А to я at 0xC0 to 0xFF; the twelve are the other characters both
    // pages hold.
    EXPECT_EQ(shared, 64 + 12);
    int back = 0;
    for (int b = 0x80; b < 256; ++b)
        if (cp866ToCp1251(byte(b)) != " ") ++back;
    // The way back must know the same number of bytes. With the round trips above, this shows that
    // the two directions pair the bytes one to one.
    EXPECT_EQ(back, shared);
}

TEST(Cp866, OtherBytesBecomeBlanksAndAsciiStays) {
    EXPECT_EQ(cp1251ToCp866("\x88"), " ");
    EXPECT_EQ(cp1251ToCp866("\xB9"), "\xFC");
    EXPECT_EQ(cp866ToCp1251("\xC4"), " ");
    // Six bytes give six blanks: a byte without a counterpart is replaced, not dropped, so the
    // length of a text stays the same.
    EXPECT_EQ(cp866ToCp1251("\xFB\xFD\xFE\xFF\xB0\xDF"), "      ");
    EXPECT_EQ(cp1251ToCp866(kPrivet1251), kPrivet866);
    EXPECT_EQ(cp866ToCp1251(kPrivet866), kPrivet1251);
    std::string ascii;
    for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
    EXPECT_EQ(cp1251ToCp866(ascii), ascii);
    EXPECT_EQ(cp866ToCp1251(ascii), ascii);
}

TEST(Cp866, FromAndToUtf8) {
    EXPECT_EQ(cp866ToUtf8(kPrivet866), kPrivetUtf8);
    EXPECT_EQ(utf8ToCp866(kPrivetUtf8), kPrivet866);
    // The euro sign has a place in Windows-1251 but none in CP866, so it ends as a blank.
    // Malformed input, as in the last check, gives an empty result instead.
    EXPECT_EQ(utf8ToCp866("Ёё№ 5€"), "\xF0\xF1\xFC 5 ");
    EXPECT_EQ(utf8ToCp866("a中b"), "a b");
    EXPECT_EQ(utf8ToCp866("a\x80"), "");
}

TEST(CodePages, MegabyteOfMixedTextRoundTrips) {
    // The fixed seed builds the same text on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::vector<std::string> pieces{"Сумма ", "итого", " = ", "123.45", "\r\n", "Ёжик №5 ", "€", "abc"};
    std::string text;
    while (text.size() < (1u << 20)) text += pieces[random() % pieces.size()];
    bool ok = false;
    const auto cp1251 = utf8ToCp1251(text, &ok, 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(cp1251ToUtf8(cp1251), text);
    Iconv fromUtf8("CP1251", "UTF-8");
    EXPECT_EQ(fromUtf8(text), cp1251);
    // Only the length is compared because the text holds euro signs, which CP866 turns into blanks
    // for good.
    EXPECT_EQ(cp866ToCp1251(cp1251ToCp866(cp1251)).size(), cp1251.size());
}

TEST(CodePages, ThirtyTwoThreadsConvertingFirstAgree) {
    std::vector<std::string> results(32);
    std::vector<std::thread> threads;
    // Each thread writes to its own element, so no lock is needed; the vector has its full size
    // beforehand because growing it would move the strings the threads refer to. The results are
    // read only after all the joins.
    for (auto& result : results) threads.emplace_back([&result] { result = utf8ToCp1251(kPrivetUtf8 + "—…"); });
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, kPrivet1251 + "\x97\x85");
}

TEST(MarkedWindows1251, EveryBmpCharacterIsIconvsByteOrTheMark) {
    Iconv fromUtf8("CP1251", "UTF-8");
    // Unlike the test of utf8ToCp1251, this loop keeps the surrogates: iconv refuses their three
    // bytes, and the conversion must give one mark for all three.
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        const auto text = utf8(cp);
        ASSERT_EQ(utf8ToCp1251Marked(text, '?'), fromUtf8(text).value_or("?")) << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(MarkedWindows1251, BrokenBytesAreMarkedAndACutOffEndIsDropped) {
    EXPECT_EQ(utf8ToCp1251Marked("a\xF0\x9F\x98\x80" "b", '#'), "a#b");
    // None of the three bytes before x belongs to a well-formed character, so each gets its own
    // mark.
    EXPECT_EQ(utf8ToCp1251Marked("\x80\xC0\xAF" "x", '#'), "###x");
    // The letter after a lone lead survives here, whereas utf8ToCp1251 takes it as part of the
    // broken character.
    EXPECT_EQ(utf8ToCp1251Marked("\xD0" "A", '#'), "#A");
    EXPECT_EQ(utf8ToCp1251Marked("ok\xE2\x82", '#'), "ok");
    EXPECT_EQ(utf8ToCp1251Marked("", '#'), "");
}

// The conversions take ASCII several bytes at a time: a character at any offset from the
// start, and runs of any length around it, convert as iconv converts them.
TEST(CodePages, CharactersAtEveryOffsetOfAnAsciiRun) {
    Iconv fromUtf8("CP1251", "UTF-8"), toUtf8("UTF-8", "CP1251");
    // The first run moves the two-byte Ж through 20 offsets, and the second changes its distance
    // from the € and ё that follow, 240 texts in all.
    for (std::size_t before = 0; before < 20; ++before) {
        for (std::size_t after = 0; after < 12; ++after) {
            const std::string text = std::string(before, 'a') + "Ж" + std::string(after, 'b') + "€ё" + std::string(before, 'c');
            const auto cp1251 = fromUtf8(text);
            ASSERT_TRUE(cp1251);
            bool ok = false;
            ASSERT_EQ(utf8ToCp1251(text, &ok, 0), *cp1251) << before << " " << after;
            ASSERT_TRUE(ok);
            ASSERT_EQ(utf8ToCp1251Marked(text, '?'), *cp1251) << before << " " << after;
            ASSERT_EQ(cp1251ToUtf8(*cp1251), toUtf8(*cp1251).value()) << before << " " << after;
        }
    }
}

namespace {

// The character that begins `bytes`, as glibc decodes it: its length, 0 when no prefix of the
// bytes is one whole character.
std::size_t iconvCharacterLength(const Iconv& toUtf32, const std::string& bytes) {
    // Tries longer and longer prefixes. iconv refuses an incomplete one, so the first that yields
    // four bytes, one UTF-32 unit, is exactly one character.
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        const auto decoded = toUtf32(bytes.substr(0, n));
        if (decoded && decoded->size() == 4) return n;
    }
    return 0;
}

}  // namespace

// The one rule of well-formed UTF-8 the log, the table files and the requisites share: every lead
// byte against every second byte, with continuation and other bytes after them.
TEST(Utf8Rule, EveryCharacterLengthIsGlibcs) {
    // Naming the byte order keeps glibc from putting a byte order mark in front, which would spoil
    // the test for four bytes.
    const Iconv toUtf32("UTF-32LE", "UTF-8");
    ASSERT_TRUE(toUtf32.usable());
    // 0x7F lies just below the range of continuation bytes; 0x80 and 0xBF are its two ends.
    const unsigned char later[] = {0x7F, 0x80, 0xBF};
    std::size_t differing = 0;
    for (int lead = 0; lead < 256; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (unsigned char third : later) {
                for (unsigned char fourth : later) {
                    const std::string bytes{static_cast<char>(lead), static_cast<char>(second),
                                            static_cast<char>(third), static_cast<char>(fourth)};
                    const std::size_t expected = iconvCharacterLength(toUtf32, bytes);
                    // The count goes up only on a mismatch. The first five are described and the
                    // rest just counted, so a broken rule doesn't flood the log.
                    if (utf8CharacterLength(bytes, 0) != expected && differing++ < 5) {
                        ADD_FAILURE() << std::hex << lead << ' ' << second << ' ' << int(third) << ' '
                                      << int(fourth) << ": " << utf8CharacterLength(bytes, 0) << " not "
                                      << expected;
                    }
                    // The length read from the lead alone is checked only where glibc finds a
                    // whole character, since a lead can't tell whether valid bytes follow.
                    if (expected > 1) {
                        EXPECT_EQ(utf8Lead(static_cast<std::uint8_t>(lead)).length, expected);
                    }
                }
            }
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST(Utf8Rule, ACharacterCutOffByTheEndIsNone) {
    const std::string text = "\xD0\x96\xE2\x80\xA6\xF0\x9F\x98\x80";  // Ж … 😀
    EXPECT_EQ(utf8CharacterLength(text, 0), 2u);
    EXPECT_EQ(utf8CharacterLength(text, 2), 3u);
    EXPECT_EQ(utf8CharacterLength(text, 5), 4u);
    // The characters start at 0, 2 and 5, and each end listed falls inside one of them; 2 and 5
    // are left out because a cut there breaks nothing. The offset picks the start of the broken
    // character: a cut at 4 is checked from 2.
    for (std::size_t end : {1u, 3u, 4u, 6u, 7u, 8u}) {
        const std::string cut = text.substr(0, end);
        const std::size_t at = end < 2 ? 0 : end < 5 ? 2 : 5;
        EXPECT_EQ(utf8CharacterLength(cut, at), 0u) << end;
    }
}
