// The value classes: wire bytes, lengths and texts, and the way back through the parser.
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/tlv/tlv_values.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

using namespace orvanta::tlv;
using ventrix::hexToBytes;

// Gives uppercase byte pairs separated by spaces, the form in which the expected wire strings
// below are written, so a failed comparison prints both sides readably.
std::string hex(const Bytes& bytes) { return ventrix::toHexString(bytes, false, true); }

// Builds an STLV with a text, a VLN and an FVLN child, of which only the price varies. With 8990
// the children take 8 + 6 + 7 = 21 bytes, the 0x15 in the nested row's length.
std::unique_ptr<Stlv> itemOf(std::uint64_t price) {
    auto item = std::make_unique<Stlv>(1059);
    item->add(std::make_unique<StringTLV>(1030, "Milk"));
    item->add(std::make_unique<VlnTlv>(1293, price));
    item->add(std::make_unique<FvlnTLV>(1023, 1500, 3));
    return item;
}

// Each row is encoded, checked against its bytes and text, then parsed and encoded again. The
// second encoding catches a parser that loses data, and the type comparison catches one that picks
// another class with the same bytes.
TEST(TlvEncoding, EveryValueClassHasItsWireFormAndRoundTripsThroughTheParser) {
    struct Case {
        const char* what;
        std::unique_ptr<AbstractTLV> value;
        const char* wire;
        const char* text;
    };
    // The nested value is built ahead of the table and moved into its last row. Its item takes 4 +
    // 21 bytes and the 1054 field 5, so the outer length is 30, or 0x1E.
    auto receipt = std::make_unique<Stlv>(3);
    receipt->add(itemOf(8990));
    receipt->add(std::make_unique<UintTLV<std::uint8_t, 0>>(1054, 1));
    // Filled by push_back because a Case owns a unique_ptr and so cannot be copied out of an
    // initializer list.
    std::vector<Case> cases;
    // Tag and length are two bytes each, low byte first, and the value follows: 1054 is 0x041E,
    // hence 1E 04, then length 01 00.
    cases.push_back({"byte", std::make_unique<UintTLV<std::uint8_t, 0>>(1054, 1), "1E 04 01 00 01", "1"});
    cases.push_back({"16 bits", std::make_unique<UintTLV<std::uint16_t, 0>>(1213, 0x1234), "BD 04 02 00 34 12", "4660"});
    cases.push_back({"32 bits", std::make_unique<UintTLV<std::uint32_t, 0>>(1038, 70000), "0E 04 04 00 70 11 01 00", "70000"});
    cases.push_back({"bit mask of 1", std::make_unique<UintTLV<std::uint8_t, 0>>(1055, 6), "1F 04 01 00 06", "6"});
    // The template type sets the width, not the value: 0x41 would fit one byte but still takes
    // four.
    cases.push_back({"bit mask of 4", std::make_unique<UintTLV<std::uint32_t, 0>>(1205, 0x41), "B5 04 04 00 41 00 00 00", "65"});
    cases.push_back({"unix time", std::make_unique<UnixTimeTLV>(1012, 1700000000), "F4 03 04 00 00 F1 53 65", "14.11.2023 22:13:20"});
    // 0x100000000 is 2^32, so its low 32 bits are zero and the text falls back to the start of
    // 1970.
    cases.push_back({"unix time keeps 32 bits", std::make_unique<UnixTimeTLV>(1012, 0x100000000LL), "F4 03 04 00 00 00 00 00", "01.01.1970 00:00:00"});
    // A VLN drops its high zero bytes but keeps at least one byte, so zero has length 1, not 0.
    cases.push_back({"VLN 0", std::make_unique<VlnTlv>(1020, 0), "FC 03 01 00 00", "0"});
    cases.push_back({"VLN 256", std::make_unique<VlnTlv>(1020, 256), "FC 03 02 00 00 01", "256"});
    cases.push_back({"VLN largest", std::make_unique<VlnTlv>(1020, ~0ull), "FC 03 08 00 FF FF FF FF FF FF FF FF", "18446744073709551615"});
    // The first value byte is the number of decimals and the rest is the mantissa, low byte first:
    // 1500 is 0x05DC. Given as mantissa and point, the value keeps its trailing zeros, unlike one
    // read from text.
    cases.push_back({"FVLN", std::make_unique<FvlnTLV>(1023, 1500, 3), "FF 03 03 00 03 DC 05", "1.500"});
    cases.push_back({"FVLN whole", std::make_unique<FvlnTLV>(1023, std::string("10")), "FF 03 02 00 00 0A", "10"});
    // The longest FVLN seen here is nine bytes: one for the point and eight for the mantissa.
    cases.push_back({"FVLN largest", std::make_unique<FvlnTLV>(1023, ~0ull, 2), "FF 03 09 00 02 FF FF FF FF FF FF FF FF", "184467440737095516.15"});
    // The object holds CP866 bytes and toString() converts them to UTF-8, so the wire bytes and
    // the text differ.
    cases.push_back({"text", std::make_unique<StringTLV>(1021, std::string("\x88\xA2\xA0\xAD", 4)), "FD 03 04 00 88 A2 A0 AD", "Иван"});
    cases.push_back({"empty text", std::make_unique<StringTLV>(1021, ""), "FD 03 00 00", ""});
    cases.push_back({"bytes", std::make_unique<ByteArrayTLV>(1077, Bytes{0x0A, 0xFF}), "35 04 02 00 0A FF", "0A FF"});
    cases.push_back({"empty bytes", std::make_unique<ByteArrayTLV>(1077, Bytes{}), "35 04 00 00", ""});
    cases.push_back({"empty STLV", std::make_unique<Stlv>(1059), "23 04 00 00", ""});
    // An STLV puts one space before each child's text, not before each line. The item yields "
    // Milk" and two more lines, and the receipt's own space lands only on the first, giving two
    // spaces there. Inside the receipt the 1054 value shows as a word, while on its own it shows
    // as "1".
    cases.push_back({"nested STLV", std::move(receipt),
                     "03 00 1E 00 23 04 15 00 06 04 04 00 4D 69 6C 6B 0D 05 02 00 1E 23 FF 03 03 00 03 DC 05 1E 04 01 00 01",
                     "  Milk\n 8990\n 1.500\n Приход"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes wire = toBytes(*c.value);
        EXPECT_EQ(hex(wire), c.wire);
        // valueLength() leaves out the value's own header; the 4 is two bytes of tag and two of
        // length.
        EXPECT_EQ(c.value->valueLength() + 4u, wire.size());
        EXPECT_EQ(c.value->toString(), c.text);
        EXPECT_EQ(c.value->level(), 0u);
        const TlvList parsed = parseTLV(wire.data(), wire.size(), 1, getTagInfo);
        // Fatal on failure, because the checks after it index the first parsed element.
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(hex(toBytes(*parsed[0])), c.wire);
        // Bound to base references so that typeid reports the dynamic class of each object, not
        // the static AbstractTLV.
        const AbstractTLV& original = *c.value;
        const AbstractTLV& back = *parsed[0];
        EXPECT_EQ(typeid(back), typeid(original));
    }
}

// Each child has a one-byte value and a four-byte header, so the length is 5 + 5 = 10.
TEST(TlvEncoding, StlvLengthCountsEachChildsHeader) {
    Stlv stlv(1059);
    stlv.add(std::make_unique<UintTLV<std::uint8_t, 0>>(1054, 1));
    stlv.add(std::make_unique<StringTLV>(1030, "x"));
    EXPECT_EQ(stlv.valueLength(), 10u);
    // The explicit size is needed because the literal contains zero bytes, at the first of which a
    // plain C string would end.
    EXPECT_EQ(stlv.valueString(), std::string("\x1E\x04\x01\x00\x01\x06\x04\x01\x00x", 10));
}

// The length field has 16 bits, so 65535 is the last value size that can be written, and with the
// header it makes 65539 bytes.
TEST(TlvEncoding, AValueLongerThan65535BytesHasNoWireForm) {
    const ByteArrayTLV longest(1077, Bytes(65535, 1));
    EXPECT_EQ(toBytes(longest).size(), 65539u);
    const ByteArrayTLV tooLong(1077, Bytes(65536, 1));
    EXPECT_THROW(toBytes(tooLong), orvanta::OutOfRangeException);

    // Children that fit one by one but not together: the STLV's 16-bit length would wrap.
    Stlv stlv(1059);
    stlv.add(std::make_unique<ByteArrayTLV>(1077, Bytes(40000, 1)));
    stlv.add(std::make_unique<ByteArrayTLV>(1077, Bytes(40000, 2)));
    // Each child takes 40004 bytes, 80008 together, which wraps to 14472. valueLength() returns
    // that without complaint, so the refusal to encode cannot rest on it alone.
    EXPECT_EQ(stlv.valueLength(), static_cast<std::uint16_t>(80008));
    // EXPECT_THROW checks only the type, so the exception is caught by hand to look at its code as
    // well.
    try {
        toBytes(stlv);
        FAIL() << "encoded";
    } catch (const orvanta::OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
}

TEST(TlvEncoding, IntToBytesIsLittleEndianAndZeroPastTheEighthByte) {
    // Ten bytes are asked of an eight-byte integer: the low byte comes first and the last two are
    // zero.
    EXPECT_EQ(hex(intToBytes(0x0102030405060708ull, 10)), "08 07 06 05 04 03 02 01 00 00");
    EXPECT_EQ(hex(intToBytes(0x1234, 1)), "34");
    EXPECT_TRUE(intToBytes(7, 0).empty());
    const Bytes nine = hexToBytes("01 02 03 04 05 06 07 08 09");
    // Nine bytes are offered, but the ninth, 09, has no place in 64 bits and leaves the result
    // unchanged.
    EXPECT_EQ(readLittleEndian(nine.data(), nine.size()), 0x0807060504030201ull);
}

TEST(TlvEncoding, ItemCodeDataWritesTheLowSixBytesOfTheGtinBigEndian) {
    // A GTIN of 0 writes no GTIN bytes at all: the text follows directly after the two-byte code.
    EXPECT_EQ(hex(makeItemCodeData(5, 0, "AB")), "00 05 41 42");
    EXPECT_EQ(hex(makeItemCodeData(1, 1, "")), "00 01 00 00 00 00 00 01");
    // The code is high byte first too. The GTIN's top two bytes, AA BB, are dropped and the other
    // six are written.
    EXPECT_EQ(hex(makeItemCodeData(0x1234, 0xAABB'0102'0304'0506ull, "Z")), "12 34 01 02 03 04 05 06 5A");
}

TEST(FvlnText, AcceptedTextsGiveTheTrimmedMantissaAndPoint) {
    struct Case {
        const char* text;
        std::uint64_t mantissa;
        int point;
        const char* bytes;
        const char* shown;
    };
    // Only zeros after the point are trimmed: "2.500" becomes 25 with point 1, and "10.000"
    // becomes 10 with point 0, while the zero in "10" stays. A digit may be absent on one side of
    // the point, but not on both.
    for (const Case& c : {Case{"10", 10, 0, "00 0A", "10"},
                          Case{"2.500", 25, 1, "01 19", "2.5"},
                          Case{"1.50", 15, 1, "01 0F", "1.5"},
                          Case{"10.000", 10, 0, "00 0A", "10"},
                          Case{"0.000", 0, 0, "00 00", "0"},
                          Case{"7", 7, 0, "00 07", "7"},
                          Case{".5", 5, 1, "01 05", "0.5"},
                          Case{"3.", 3, 0, "00 03", "3"},
                          Case{"0.001", 1, 3, "03 01", "0.001"},
                          Case{"18446744073709551615", ~0ull, 0, "00 FF FF FF FF FF FF FF FF", "18446744073709551615"}}) {
        SCOPED_TRACE(c.text);
        const FvlnTLV value(1023, std::string(c.text));
        EXPECT_EQ(value.value(), c.mantissa);
        EXPECT_EQ(value.pointPosition(), c.point);
        EXPECT_EQ(hex(value.valueBytes()), c.bytes);
        EXPECT_EQ(value.toString(), c.shown);
        EXPECT_DOUBLE_EQ(value.doubleValue(), std::stod(c.text));
    }
}

TEST(FvlnText, RejectedTextsFailAndBuildNothing) {
    // Signs, spaces, commas, exponents and non-ASCII digits are refused, as are texts with no
    // digit at all.
    for (const char* text : {"1.2.3", "-1", "+1", " 1", "1 ", "1,5", "abc", "1e5", "", ".", "0x10", "١"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(FvlnTLV(1023, std::string(text)), std::bad_cast);
    }
    // This is 2^64, one more than the mantissa can hold; well-formed but too large gives
    // out_of_range, not bad_cast.
    EXPECT_THROW(FvlnTLV(1023, std::string("18446744073709551616")), std::out_of_range);
    // The point must fit one byte. 255 zeros and a 1 make 256 decimals, one too many; with 254
    // zeros the count is 255 and is accepted.
    EXPECT_THROW(FvlnTLV(1023, "0." + std::string(255, '0') + "1"), std::out_of_range);
    EXPECT_EQ(FvlnTLV(1023, "0." + std::string(254, '0') + "1").pointPosition(), 255);
}

TEST(FvlnText, FromADoubleWritesItWithThePrecisionFirst) {
    // At precision 3 the number reads 1.500, whose zeros are then trimmed, leaving mantissa 15 and
    // point 1.
    EXPECT_EQ(hex(FvlnTLV(1023, 1.5, 3).valueBytes()), "01 0F");
    EXPECT_EQ(FvlnTLV(1023, 2.0, 0).toString(), "2");
    EXPECT_THROW(FvlnTLV(1023, -1.5, 1), std::bad_cast);
}

// A locale whose numbers are written "1.234,5", as a Russian or German host has it.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(FvlnText, NumbersIgnoreTheGlobalLocale) {
    // The locale owns the facet and deletes it. The global locale belongs to the whole process, so
    // the previous one is kept and put back at the end.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    EXPECT_EQ(fixedText(1.5, 3), "1.500");
    EXPECT_EQ(fixedText(1234567.0, 0), "1234567");
    EXPECT_EQ(FvlnTLV(1023, 1234.25, 2).toString(), "1234.25");
    EXPECT_EQ(FvlnTLV(1023, std::string("1234.5")).value(), 12345u);
    std::locale::global(previous);
}

TEST(TlvTexts, UnixTimeIsUtcWhateverTheZone) {
    setenv("TZ", "Asia/Vladivostok", 1);
    tzset();
    EXPECT_EQ(UnixTimeTLV(1012, 0).toString(), "01.01.1970 00:00:00");
    // The largest 32-bit value gives a date in 2106, which shows that the seconds are read as
    // unsigned.
    EXPECT_EQ(UnixTimeTLV(1012, 0xFFFFFFFFLL).toString(), "07.02.2106 06:28:15");
    unsetenv("TZ");
    tzset();
}

TEST(TlvTexts, Utf8TextBecomesCp866AndBack) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp866;
        std::string shown;
    };
    // A character without a CP866 code becomes one space, however many UTF-8 bytes it had. The
    // literal is split before "b" because b is a hex digit and would otherwise extend the \x80
    // escape.
    for (const Case& c : {Case{"ASCII and Cyrillic", "Иван 1", "\x88\xA2\xA0\xAD 1", "Иван 1"},
                          Case{"a character CP866 lacks", "a€b", "a b", "a b"},
                          Case{"a four-byte character", "a\xF0\x9F\x98\x80" "b", "a b", "a b"},
                          Case{"only a four-byte character", "\xF0\x9F\x98\x80", " ", " "},
                          Case{"empty", "", "", ""}}) {
        SCOPED_TRACE(c.what);
        const auto value = StringTLV::fromUtf8(1021, c.utf8);
        EXPECT_EQ(value->bytes(), c.cp866);
        EXPECT_EQ(value->toString(), c.shown);
    }
}

TEST(TlvTexts, InvalidUtf8FailsWithOutOfRange) {
    // In order: a byte that never occurs in UTF-8, a stray continuation byte, two overlong forms,
    // a surrogate, a code point above U+10FFFF, and a sequence cut short.
    for (const char* text : {"\xFF", "a\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xD0"}) {
        // Traced as hex because the text itself is not valid UTF-8 and would print badly.
        SCOPED_TRACE(hex(Bytes(text, text + std::char_traits<char>::length(text))));
        try {
            StringTLV::fromUtf8(1021, text);
            FAIL() << "converted";
        } catch (const orvanta::OutOfRangeException& e) {
            EXPECT_EQ(e.code(), -9);
        }
    }
}

}  // namespace
