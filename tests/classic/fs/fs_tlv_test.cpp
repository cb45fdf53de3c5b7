// TLV bytes of fiscal documents through the classic operations: reading a document block by
// block and one registration requisite from the emulated register, decoding TLV bytes into text
// or JSON (and refusing bad ones with the parser's code), and handing out the structured
// requisite under construction.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/services/tlv/tlv_values.hpp"
#include "tests/support/emulated_classic.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;

// Moves TLV bytes both ways and compares them with bytes built here by hand. TlvReading seeds a
// document in the emulated register, requests it and then reads blocks until the register reports
// the end; it also asks for single registration requisites. TlvDecoding works on a bare Impl: it
// stores bytes in TLVData and reads the text from StringForPrinting, or sets the tag properties
// and reads the encoded requisite back from TLVData. Both directions share TLVData, so several
// tests fill it with stale bytes first to see whether an operation replaces, clears or keeps them.
Bytes tlv(std::uint16_t tag, const Bytes& value) {
    // The head is the tag and the length, two bytes apiece, low byte first. Tag 1038 is 0x040E, so
    // with a 4-byte value the head reads 0E 04 04 00. A value longer than 65535 bytes would not
    // fit the length.
    Bytes out{static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(value.size()),
              static_cast<std::uint8_t>(value.size() >> 8)};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// Takes the left side by value and appends to that copy, so joining the shared constants leaves
// them unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 1038 (shift number, 4 bytes) and 1018 (INN, text).
const Bytes kShiftNumber = tlv(1038, {5, 0, 0, 0});
// Ten digits and two blanks fill a value of twelve bytes.
const Bytes kInn = tlv(1018, {'7', '7', '0', '0', '0', '0', '0', '0', '0', '0', ' ', ' '});

class TlvReading : public testing::TestWithParam<emu::Framing> {
protected:
    Impl& impl() { return classic.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }

    EmulatedClassic classic{GetParam()};
};

TEST_P(TlvReading, BlocksReassembleTheDocumentEachReplacingTheLast) {
    // The parts are 8, 16 and 15 bytes long, the last being a structured tag around two texts.
    // That makes 39 bytes, so blocks of at most 7 need at least six reads and cut through heads as
    // well as values.
    const Bytes document = kShiftNumber + kInn + tlv(1084, tlv(1085, {'a'}) + tlv(1086, {'b', 'c'}));
    classic.emulator().model().with([&](emu::RegisterState& s) {
        auto& doc = s.fs.documents[9];
        doc.number = 9;
        doc.type = 5;
        doc.tlv = document;
    });
    classic.control("fs tlv-block=7");
    // Stale bytes, so that the empty TLVData expected after the request shows that the request
    // cleared them.
    impl().TLVData.store(Bytes{1, 2, 3});
    impl().DocumentNumber.store(9);
    ASSERT_EQ(run("FNRequestFiscalDocumentTLV", &Impl::FNRequestFiscalDocumentTLV), 0);
    EXPECT_EQ(impl().DocumentType.get(), 5);
    // The request announces the type and the full length; the content comes with the block reads
    // that follow.
    EXPECT_EQ(impl().DataLength.get(), static_cast<std::int32_t>(document.size()));
    EXPECT_TRUE(impl().TLVData.get().empty());
    Bytes joined;
    int result = 0;
    // The result is assigned in the condition, so the loop stops at the first code other than 0.
    // The bound of 100 ends a transfer that never finishes, and the check for 8 then fails because
    // the result is still 0.
    for (int blocks = 0; blocks < 100 && (result = run("FNReadFiscalDocumentTLV", &Impl::FNReadFiscalDocumentTLV)) == 0; ++blocks) {
        const Bytes block = impl().TLVData.get();
        EXPECT_LE(block.size(), 7U);
        // A read leaves nothing of the block before it in TLVData, so a caller has to collect the
        // blocks itself, as done here.
        joined.insert(joined.end(), block.begin(), block.end());
    }
    EXPECT_EQ(result, 8) << "the end of the document";
    EXPECT_EQ(joined, document);
}

TEST_P(TlvReading, ARegistrationRequisite) {
    impl().TagNumber.store(1018);
    impl().RegistrationNumber.store(1);
    ASSERT_EQ(run("FNRequestRegistrationTLV", &Impl::FNRequestRegistrationTLV), 0);
    const Bytes got = impl().TLVData.get();
    // The head must be there before its bytes are indexed.
    ASSERT_GE(got.size(), 4U);
    // Puts the tag together from its low and high byte: 0xFA | 0x03 << 8 is 1018.
    EXPECT_EQ(got[0] | got[1] << 8, 1018);
    const auto sent = classic.device().requests().back().request;
    // After the six bytes of code and password come the registration number in one byte and the
    // tag in two, low byte first.
    EXPECT_EQ(Bytes(sent.begin() + 6, sent.end()), (Bytes{0x01, 0xFA, 0x03}));
}

TEST_P(TlvReading, TheTagIsCheckedBeforeTheRegistrationAndNothingIsSent) {
    const std::size_t before = classic.device().requests().size();
    struct Case {
        std::int32_t tag, number;
        const char* named;
    };
    // In the first row both values are out of range, and naming TagNumber proves the order of the
    // checks. The last row has a valid tag and a number one above what a byte holds.
    for (const auto& c : {Case{70000, 300, "TagNumber"}, Case{-1, 1, "TagNumber"}, Case{1018, 256, "RegistrationNumber"}}) {
        impl().TagNumber.store(c.tag);
        impl().RegistrationNumber.store(c.number);
        EXPECT_EQ(run("FNRequestRegistrationTLV", &Impl::FNRequestRegistrationTLV), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), std::string("Invalid property ") + c.named);
    }
    EXPECT_EQ(classic.device().requests().size(), before);
}

// A refusal differs from a successful request here: the request empties TLVData, while a refused
// read leaves the caller's bytes alone.
TEST_P(TlvReading, ARefusedBlockLeavesTheLastOne) {
    impl().TLVData.store(Bytes{1, 2, 3});
    EXPECT_EQ(run("FNReadFiscalDocumentTLV", &Impl::FNReadFiscalDocumentTLV), 2) << "no transfer started";
    EXPECT_EQ(impl().TLVData.get(), (Bytes{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Framings, TlvReading, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

// Decoding needs no register.
class TlvDecoding : public testing::Test {
protected:
    int decode(const Bytes& data) {
        impl.TLVData.store(data);
        // The operation runs inside runOperation, which returns the result code the tests compare
        // and under which ResultCodeDescription gets its text.
        return impl.runOperation("DecodeTLVData", [&] { impl.DecodeTLVData(); });
    }

    Impl impl{"decoding"};
};

TEST_F(TlvDecoding, TextWithOrWithoutTagNumbers) {
    ASSERT_EQ(decode(kShiftNumber), 0);
    // The value bytes 05 00 00 00 are read low byte first and printed as 5. By default the line
    // starts with the tag's name, without its number.
    EXPECT_EQ(impl.StringForPrinting.get(), "НОМЕР СМЕНЫ:5\n");
    impl.ShowTagNumber.store(true);
    ASSERT_EQ(decode(kShiftNumber + kInn), 0);
    EXPECT_TRUE(impl.StringForPrinting.get().starts_with("1038,НОМЕР СМЕНЫ:5\n")) << impl.StringForPrinting.get();
    EXPECT_NE(impl.StringForPrinting.get().find("1018,"), std::string::npos);
}

TEST_F(TlvDecoding, JsonOfOneRequisiteIsItsObject) {
    // Switches the same operation from text to JSON.
    impl.dataPresentation = 1;
    ASSERT_EQ(decode(kShiftNumber), 0);
    EXPECT_EQ(impl.StringForPrinting.get(), R"({"tag":1038,"desc":"НОМЕР СМЕНЫ","value":"5"})");
    ASSERT_EQ(decode(kShiftNumber + kShiftNumber), 0);
    // Two requisites are wrapped in an array, so a reader of the JSON has to be ready for an
    // object as well as a list.
    EXPECT_EQ(impl.StringForPrinting.get().front(), '[');
}

// Wraps the shift number in the given number of structured tags, from the inside out; nested(0)
// would be the plain requisite.
Bytes nested(int levels) {
    Bytes inner = kShiftNumber;
    for (int i = 0; i < levels; ++i) inner = tlv(1059, inner);
    return inner;
}

TEST_F(TlvDecoding, BadBytesEndWithTheParsersCode) {
    struct Case {
        const char* name;
        Bytes data;
        int code;
        const char* message;
    };
    // Two codes are told apart. Bytes too short for a head and a tag the parser does not know give
    // -8; a value running past the data, a bit mask of the wrong length and too deep a nesting
    // give -9.
    const Case cases[] = {
        {"empty", {}, -8, "Unable to parse TLVData"},
        {"shorter than a head", {0x0E, 0x04, 0x04}, -8, "Unable to parse TLVData"},
        {"a value past the end", {0x0E, 0x04, 0x04, 0x00, 0x05}, -9, "tlv data less then expected"},
        {"a length past everything", tlv(1038, {5, 0, 0, 0}) + Bytes{0x0E, 0x04, 0xFF, 0xFF, 1}, -9, "tlv data less then expected"},
        {"a bit mask longer than its tag takes", tlv(1057, {1, 2}), -9, "TLV bitset may only be 1 or 4 bytes length"},
        {"nested too deep", nested(17), -9, "tlv nesting deeper than 16 levels"},
        {"an unknown tag", tlv(9999, {1}), -8, "Unknown error"},
    };
    for (const auto& c : cases) {
        // A marker that has to survive, so that failed decoding never leaves partial text behind.
        impl.StringForPrinting.store("before");
        EXPECT_EQ(decode(c.data), c.code) << c.name;
        EXPECT_EQ(impl.ResultCodeDescription.get(), c.message) << c.name;
        EXPECT_EQ(impl.StringForPrinting.get(), "before") << c.name;
    }
    // The limit counts the structured tags around the plain one: 16 of them pass and 17 are
    // refused above.
    EXPECT_EQ(decode(nested(16)), 0) << "as deep as the parser goes";
}

TEST_F(TlvDecoding, AnStlvUnderConstructionIsHandedOutOnce) {
    auto root = std::make_unique<tlv::Stlv>(1084);
    // A plain pointer beside the owner. Moving the unique_ptr below hands over ownership but does
    // not move the object, so the pointer kept in stlvLevels stays valid.
    auto* inner = root.get();
    inner->add(std::make_unique<tlv::StringTLV>(1085, std::string("a")));
    impl.stlvLevels.push_back(inner);
    impl.stlvUnderConstruction = std::move(root);
    ASSERT_EQ(impl.runOperation("GetTagAsTLV", [&] { impl.GetTagAsTLV(); }), 0);
    EXPECT_EQ(impl.TLVData.get(), tlv(1084, tlv(1085, {'a'})));
    // Handing out the requisite has to drop the tree and the list of levels together, because the
    // levels point into the tree and would dangle.
    EXPECT_EQ(impl.stlvUnderConstruction, nullptr);
    EXPECT_TRUE(impl.stlvLevels.empty());
    // Then the single tag the tag properties describe.
    impl.TagNumber.store(1038);
    impl.TagType.store(2);
    impl.TagValueInt.store(5);
    ASSERT_EQ(impl.runOperation("GetTagAsTLV", [&] { impl.GetTagAsTLV(); }), 0);
    // With no structure left, the same call encodes the tag properties: type 2 writes 5 as four
    // bytes, low byte first.
    EXPECT_EQ(impl.TLVData.get(), kShiftNumber);
}

// Each tag type takes its value from its own property, checked against its field.
TEST_F(TlvDecoding, TheSingleTagOfEachType) {
    struct Case {
        const char* name;
        std::function<void(Impl&)> set;
        int code;
        const char* message;
        Bytes value;  // of tag 1000 when code is 0
    };
    const auto type = [](std::int32_t t) { return [t](Impl& i) { i.TagType.store(t); }; };
    // Chains two setters, the first one running first. The captures are copies, since the returned
    // function outlives the arguments it was made from.
    const auto both = [](auto first, auto second) { return [=](Impl& i) { first(i), second(i); }; };
    const auto integer = [](std::int64_t v) { return [v](Impl& i) { i.TagValueInt.store(v); }; };
    const auto fvln = [](double v, std::int32_t length) {
        return [=](Impl& i) { i.TagValueFVLN.store(v), i.TagValueLength.store(length); };
    };
    const auto binary = [](std::string text, std::int32_t conversion) {
        return [=](Impl& i) { i.TagValueBin.store(text), i.BinaryConversion.store(conversion); };
    };
    // Integers are written low byte first. The variable-length type drops the high zero bytes, so
    // 0x10000 takes three. For 1.5 the first byte, 6, is the number of decimals and the rest is
    // 0x16E360, or 1500000. A bit mask loses its fraction, 3.9 becoming 3, and must fit the length
    // given in TagValueLength.
    const Case cases[] = {
        {"byte", both(type(0), integer(255)), 0, "", {0xFF}},
        {"byte too big", both(type(0), integer(256)), -9, "Invalid property TagValueInt", {}},
        {"byte negative", both(type(0), integer(-1)), -9, "Invalid property TagValueInt", {}},
        {"word", both(type(1), integer(0x1234)), 0, "", {0x34, 0x12}},
        {"double word too big", both(type(2), integer(0x100000000LL)), -9, "Invalid property TagValueInt", {}},
        {"variable length", both(type(3), integer(0x10000)), 0, "", {0x00, 0x00, 0x01}},
        {"floating point", both(type(4), fvln(1.5, 0)), 0, "", {0x06, 0x60, 0xE3, 0x16}},
        {"floating point too big", both(type(4), fvln(1000000, 0)), -9, "Invalid property TagValueFVLN", {}},
        {"bit mask of two bytes", both(type(5), fvln(3, 2)), -9, "Invalid property TagValueLength for ttBitMask must be 1 or 4", {}},
        {"bit mask of one byte", both(type(5), fvln(3.9, 1)), 0, "", {0x03}},
        {"bit mask of four bytes", both(type(5), fvln(65536, 4)), 0, "", {0x00, 0x00, 0x01, 0x00}},
        {"bit mask too big", both(type(5), fvln(256, 1)), -9, "Invalid property TagValueFVLN", {}},
        {"moment", both(type(6), [](Impl& i) { i.TagValueDateTime.store(0x01020304); }), 0, "", {0x04, 0x03, 0x02, 0x01}},
        {"text", both(type(7), [](Impl& i) { i.TagValueStr.store("Ab"); }), 0, "", {'A', 'b'}},
        {"hex bytes", both(type(9), binary("0A 0b", 1)), 0, "", {0x0A, 0x0B}},
        {"raw bytes", both(type(9), binary("0A 0b", 0)), 0, "", {'0', 'A', ' ', '0', 'b'}},
        {"type out of range", type(10), -9, "Invalid property TagType", {}},
        {"tag out of range", both(type(0), [](Impl& i) { i.TagNumber.store(70000); }), -9, "Invalid property TagNumber", {}},
    };
    for (const auto& c : cases) {
        // A new Impl for every row, so no property set by one row can reach the next.
        Impl fresh("tags");
        fresh.TagNumber.store(1000);
        // Runs after the tag number is stored, which lets the last row replace 1000 with 70000.
        c.set(fresh);
        EXPECT_EQ(fresh.runOperation("GetTagAsTLV", [&] { fresh.GetTagAsTLV(); }), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(fresh.TLVData.get(), tlv(1000, c.value)) << c.name;
        } else {
            EXPECT_EQ(fresh.ResultCodeDescription.get(), c.message) << c.name;
        }
    }
    // A structured tag is built step by step: from the properties alone nothing comes.
    Impl stlv("tags");
    // A stale byte: the call returns 0 and yet has to leave TLVData empty, so success alone does
    // not mean that a requisite came out.
    stlv.TLVData.store(Bytes{1});
    stlv.TagNumber.store(1059);
    stlv.TagType.store(8);
    ASSERT_EQ(stlv.runOperation("GetTagAsTLV", [&] { stlv.GetTagAsTLV(); }), 0);
    EXPECT_TRUE(stlv.TLVData.get().empty());
}

}  // namespace
}  // namespace orvanta::test
