// The parser over hand-written buffers: what it builds, what it skips and where it fails.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

using namespace orvanta::tlv;

// What the parse of a buffer gives: for each value, in depth-first order, its tag, level,
// class and plain text.
std::string describe(const TlvList& list) {
    std::string text;
    // A std::function is used because the lambda calls itself for children, which an auto variable
    // could not do in its own initialiser.
    std::function<void(const AbstractTLV&)> add = [&](const AbstractTLV& tlv) {
        // dynamic_cast also accepts derived classes, so a class derived from another one in this
        // chain has to be asked for before its base. "bytes" is merely what is left when nothing
        // matches, not a check for ByteArrayTLV.
        const char* kind = dynamic_cast<const Stlv*>(&tlv)                       ? "stlv"
                           : dynamic_cast<const FvlnTLV*>(&tlv)                  ? "fvln"
                           : dynamic_cast<const VlnTlv*>(&tlv)                   ? "vln"
                           : dynamic_cast<const UnixTimeTLV*>(&tlv)              ? "time"
                           : dynamic_cast<const UintTLV<std::uint8_t, 0>*>(&tlv)  ? "u8"
                           : dynamic_cast<const UintTLV<std::uint16_t, 0>*>(&tlv) ? "u16"
                           : dynamic_cast<const UintTLV<std::uint32_t, 0>*>(&tlv) ? "u32"
                           : dynamic_cast<const StringTLV*>(&tlv)                ? "text"
                                                                                 : "bytes";
        text += std::to_string(tlv.tag()) + "@" + std::to_string(tlv.level()) + " " + kind;
        // An STLV has no text of its own here; its children follow as entries of the same flat
        // string, and only their level shows that they belong to it.
        if (!dynamic_cast<const Stlv*>(&tlv)) text += " " + tlv.toString();
        text += "; ";
        if (const auto* stlv = dynamic_cast<const Stlv*>(&tlv)) {
            for (const auto& child : stlv->children()) add(*child);
        }
    };
    for (const auto& tlv : list) add(*tlv);
    return text;
}

// `levels` STLVs 1059 inside each other around one byte requisite.
std::vector<std::uint8_t> nested(int levels) {
    // Tag 1054 (0x041E) with length 1 and value 1, low bytes first: 5 bytes in all.
    std::vector<std::uint8_t> bytes = ventrix::hexToBytes("1E 04 01 00 01");
    for (int i = 0; i < levels; ++i) {
        // The size is taken before the header goes in, because a length counts the content without
        // its own 4 bytes. nested(3) therefore has the lengths 5, 9 and 13 from the inside out and
        // is 17 bytes long.
        const auto size = bytes.size();
        bytes.insert(bytes.begin(), {0x23, 0x04, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)});
    }
    return bytes;
}

std::string describeParse(const std::vector<std::uint8_t>& bytes) {
    return describe(parseTLV(bytes.data(), bytes.size(), 1, getTagInfo));
}

TEST(TlvParse, BuildsEachTagsValueClassAndSkipsWhatIsTooShortForAHeader) {
    struct Case {
        const char* what;
        const char* bytes;
        const char* parsed;
    };
    // A header is 4 bytes, tag and length, each low byte first; a rest shorter than that is
    // dropped without an error. Numbers take the bytes they have room for: 34 12 99 read as 16
    // bits is 0x1234, or 4660, and a missing high byte counts as zero. An FVLN starts with its
    // count of decimals, so 03 DC 05 is 1500 with three decimals, 1.500.
    for (const Case& c : {
             Case{"empty", "", ""},
             Case{"three bytes", "FC 03 01", ""},
             Case{"trailing bytes", "1E 04 01 00 02 FF FF FF", "1054@1 u8 2; "},
             Case{"byte, empty value", "1E 04 00 00", "1054@1 u8 0; "},
             Case{"16 bits from 3 bytes", "BD 04 03 00 34 12 99", "1213@1 u16 4660; "},
             Case{"32 bits from 1 byte", "0E 04 01 00 05", "1038@1 u32 5; "},
             Case{"32 bits of a tag of max 1", "0A 05 01 00 07", "1290@1 u32 7; "},
             Case{"bit mask of 1", "1F 04 01 00 06", "1055@1 u8 6; "},
             Case{"bit mask of 4", "B5 04 04 00 41 00 00 00", "1205@1 u32 65; "},
             Case{"VLN of 9 bytes", "FC 03 09 00 01 00 00 00 00 00 00 00 FF", "1020@1 vln 1; "},
             Case{"FVLN", "FF 03 03 00 03 DC 05", "1023@1 fvln 1.500; "},
             Case{"FVLN whole", "FF 03 02 00 00 0A", "1023@1 fvln 10; "},
             Case{"FVLN of the point alone", "FF 03 01 00 02", "1023@1 fvln 0.00; "},
             Case{"FVLN empty", "FF 03 00 00", "1023@1 fvln 0; "},
             Case{"unix time", "F4 03 04 00 00 00 00 00", "1012@1 time 01.01.1970 00:00:00; "},
             Case{"text", "FD 03 02 00 8A 80", "1021@1 text КА; "},
             Case{"bytes", "35 04 02 00 0A FF", "1077@1 bytes 0A FF; "},
             Case{"two at the top", "1E 04 01 00 01 1E 04 01 00 03", "1054@1 u8 1; 1054@1 u8 3; "},
             Case{"STLV with children", "23 04 0B 00 1E 04 01 00 01 FF 03 02 00 00 0A",
                  "1059@1 stlv; 1054@2 u8 1; 1023@2 fvln 10; "},
             Case{"empty STLV", "23 04 00 00", "1059@1 stlv; "},
             Case{"STLV with a partial header inside", "23 04 03 00 01 02 03", "1059@1 stlv; "},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describeParse(ventrix::hexToBytes(c.bytes)), c.parsed);
    }
}

TEST(TlvParse, ChildrenSitOneLevelBelowTheirStlv) {
    // Both temporary buffers are gone when describe runs, so the parsed values must not point into
    // the bytes they came from.
    const TlvList list = parseTLV(nested(3).data(), nested(3).size(), 1, getTagInfo);
    EXPECT_EQ(describe(list), "1059@1 stlv; 1059@2 stlv; 1059@3 stlv; 1054@4 u8 1; ");
    const auto deeper = nested(3);
    // The level passed in is that of the top values, and each STLV adds one: 5 for the outermost,
    // 8 for the byte inside three of them.
    EXPECT_EQ(describe(parseTLV(deeper.data(), deeper.size(), 5, getTagInfo)),
              "1059@5 stlv; 1059@6 stlv; 1059@7 stlv; 1054@8 u8 1; ");
}

TEST(TlvParse, StlvsNestSixteenDeepAndNoDeeper) {
    const auto deepest = nested(16);
    const TlvList list = parseTLV(deepest.data(), deepest.size(), 1, getTagInfo);
    // Follows the first child down until a value is no STLV, which is the byte requisite in the
    // middle.
    const AbstractTLV* value = list.at(0).get();
    while (const auto* stlv = dynamic_cast<const Stlv*>(value)) value = stlv->children().at(0).get();
    // 16 STLVs take levels 1 to 16, so the requisite inside them sits at 17. The limit counts
    // STLVs, not the value they hold.
    EXPECT_EQ(value->level(), 17u);

    const auto tooDeep = nested(17);
    try {
        parseTLV(tooDeep.data(), tooDeep.size(), 1, getTagInfo);
        // FAIL returns from the test and throws nothing, so the handler below does not see it.
        FAIL() << "parsed";
    } catch (const orvanta::OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
}

// An error anywhere throws, so the caller gets no list, not even the good values read before it.
TEST(TlvParse, BrokenBuffersFailAsAWhole) {
    struct Case {
        const char* what;
        const char* bytes;
        const char* message;  // null: an unknown tag
    };
    // A child is bounded by its STLV, not by the buffer: in the third row the STLV holds 5 bytes,
    // the child needs 4 + 2, and the sixth byte is there but lies outside. A bit mask must have
    // exactly its tag's length, so 4 bytes fail for 1055 although the message names 4 as possible.
    // 0F 27 is the unknown tag 9999.
    for (const Case& c : {
             Case{"value past the end", "FC 03 02 00 01", "tlv data less then expected"},
             Case{"second value past the end", "1E 04 01 00 01 FC 03 02 00 01", "tlv data less then expected"},
             Case{"child past its STLV", "23 04 05 00 1E 04 02 00 01 01", "tlv data less then expected"},
             Case{"bit mask of 2 where 4 belong", "B5 04 02 00 41 00", "TLV bitset may only be 1 or 4 bytes length"},
             Case{"bit mask of 4 where 1 belongs", "1F 04 04 00 01 00 00 00", "TLV bitset may only be 1 or 4 bytes length"},
             Case{"empty bit mask", "1F 04 00 00", "TLV bitset may only be 1 or 4 bytes length"},
             Case{"unknown tag after a good one", "1E 04 01 00 01 0F 27 00 00", nullptr},
             Case{"unknown tag in an STLV", "23 04 04 00 0F 27 00 00", nullptr},
         }) {
        SCOPED_TRACE(c.what);
        const auto bytes = ventrix::hexToBytes(c.bytes);
        try {
            parseTLV(bytes.data(), bytes.size(), 1, getTagInfo);
            // Unlike FAIL, this lets the remaining rows run.
            ADD_FAILURE() << "parsed";
        } catch (const orvanta::OutOfRangeException& e) {
            EXPECT_NE(c.message, nullptr) << e.what();
            // The expectation above does not stop the test, so a null message has to be kept away
            // from the string comparison.
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        } catch (const orvanta::LogicException& e) {
            // An unknown tag is told apart from damaged data by its exception type and its code
            // 11.
            EXPECT_EQ(c.message, nullptr) << e.what();
            EXPECT_EQ(e.code(), 11);
        }
    }
}

TEST(TlvParse, TheLookupDecidesWhatATagIs) {
    const auto bytes = ventrix::hexToBytes("1E 04 01 00 41");
    const TagInfo asText{1054, 1, TagType::Text, "", "", 0, nullptr, 0, nullptr};
    // The return type is spelled out because a lambda would otherwise return a copy, and the
    // parser would be given a reference to a temporary. The same bytes that getTagInfo makes u8 65
    // become the text A here.
    EXPECT_EQ(describe(parseTLV(bytes.data(), bytes.size(), 1, [&](std::uint16_t) -> const TagInfo& { return asText; })),
              "1054@1 text A; ");
    // The buffer holds a complete header, so the parser does reach the lookup, and calling an
    // empty std::function throws.
    EXPECT_THROW(parseTLV(bytes.data(), bytes.size(), 1, TagLookup{}), std::bad_function_call);
}

}  // namespace
