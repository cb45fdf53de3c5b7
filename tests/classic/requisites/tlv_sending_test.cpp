// Requisites sent to the fiscal storage through the classic operations, against the emulated
// register in both framings: the bytes after the command head of 0xFF0C (document) and 0xFF4D
// (position), the structured requisite built level by level, the marked-goods state, and the
// e-mail requisites with the register's decision whether to print them.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;

// Behind the two code bytes and the password.
constexpr std::size_t kTlvAt = 6;

// Builds the expected bytes independently of the driver: tag and length as two bytes each, low
// byte first, then the value. Tag 1030 (0x0406) with the text "A" gives 06 04 01 00 41. The length
// counts the value without these four head bytes, and a value must stay below 65536 bytes to be
// described correctly.
Bytes tlv(std::uint16_t tag, const Bytes& value) {
    Bytes out{static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
              static_cast<std::uint8_t>(value.size()), static_cast<std::uint8_t>(value.size() >> 8)};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}
Bytes text(const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); }
// CP866 uses one byte for a Cyrillic letter where UTF-8 uses two, so the lengths in the expected
// heads are counted after this conversion.
Bytes cp866(const std::string& utf8) { return text(ventrix::utf8ToCp866(utf8)); }
// Takes the left side by value and appends to that copy, so several requisites can be chained into
// one value without changing the operands.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text of -9 for a property, in the process's language.
std::string invalidProperty(const char* name) { return formatMessage(10, currentLanguage(), name); }

// A receipt open in the storage with one position registered, so that both writes are taken.
void receiptWithPosition(emu::RegisterState& s) {
    // The document kind and the receipt are set together, and the receipt gets one item because
    // the position command 0xFF4D needs a position to attach its requisite to.
    s.fs.openDocument = emu::FsOpenDocument::Receipt;
    s.fs.receipt = emu::FsReceipt{};
    s.fs.receipt->items.emplace_back();
}

class Requisites : public testing::TestWithParam<emu::Framing> {
protected:
    // Runs after the register member has been built, so each test starts with the receipt already
    // open and no command sent for it.
    Requisites() { classic.emulator().model().with(receiptWithPosition); }
    Impl& impl() { return classic.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }
    // What the last write of that code carried after its head.
    Bytes lastWrite(std::uint16_t code) {
        const auto found = classic.device().requestsOf(code);
        // With no such write the result is empty, which cannot equal an expected requisite, since
        // even an empty one has its four head bytes.
        if (found.empty()) return {};
        const Bytes& request = found.back().request;
        return Bytes(request.begin() + kTlvAt, request.end());
    }
    std::size_t writes(std::uint16_t code) { return classic.device().requestsOf(code).size(); }
    // The number is a 16-bit parameter, so out-of-range tags such as 70000 or -1 cannot pass
    // through here; the refusal tests store them directly.
    void tag(std::uint16_t number, std::int32_t type) {
        impl().TagNumber.store(number);
        impl().TagType.store(type);
    }

    EmulatedClassic classic{GetParam()};
};

struct TagSend {
    const char* name;
    void (Impl::*operation)();
    std::uint16_t code;
};
// Both operations read the same tag properties and differ in the command they send, so every case
// is run through each of them.
const TagSend kTagSends[] = {
    {"FNSendTag", &Impl::FNSendTag, 0xFF0C},
    {"FNSendTagOperation", &Impl::FNSendTagOperation, 0xFF4D},
};

TEST_P(Requisites, ATagOfEachTypeGoesOutAsItsValueWorkedOutByHand) {
    struct Case {
        const char* name;
        std::uint16_t tag;
        std::int32_t type;
        std::function<void(Impl&)> set;
        Bytes value;
    };
    // Numbers go out low byte first. The variable length number drops its high zero bytes, so
    // 0x10000 takes three. The decimal fraction is a count of decimals and the scaled number: 1.5
    // with six decimals is 1500000, or 0x16E360, hence 06 60 E3 16. Tag 1018 is padded with spaces
    // to 12 characters. The hexadecimal text "0A 0b" becomes two bytes with conversion on and
    // stays five characters with it off.
    const Case cases[] = {
        {"byte", 1000, 0, [](Impl& i) { i.TagValueInt.store(255); }, {0xFF}},
        {"word", 1000, 1, [](Impl& i) { i.TagValueInt.store(0x1234); }, {0x34, 0x12}},
        {"double word", 1000, 2, [](Impl& i) { i.TagValueInt.store(0xFFFFFFFFLL); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"variable length", 1000, 3, [](Impl& i) { i.TagValueInt.store(0x10000); }, {0x00, 0x00, 0x01}},
        {"decimal fraction", 1000, 4, [](Impl& i) { i.TagValueFVLN.store(1.5); }, {0x06, 0x60, 0xE3, 0x16}},
        {"bit mask of one byte, fraction cut", 1000, 5,
         [](Impl& i) { i.TagValueFVLN.store(3.9), i.TagValueLength.store(1); }, {0x03}},
        {"bit mask of four bytes", 1000, 5, [](Impl& i) { i.TagValueFVLN.store(65536.99), i.TagValueLength.store(4); },
         {0x00, 0x00, 0x01, 0x00}},
        {"moment", 1000, 6, [](Impl& i) { i.TagValueDateTime.store(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
        {"text padded by the tag table", 1018, 7, [](Impl& i) { i.TagValueStr.store("7700"); }, text("7700        ")},
        {"Cyrillic text", 1030, 7, [](Impl& i) { i.TagValueStr.store("Хлеб"); }, cp866("Хлеб")},
        {"bytes from hexadecimal text", 1162, 9, [](Impl& i) { i.TagValueBin.store("0A 0b"), i.BinaryConversion.store(1); },
         {0x0A, 0x0B}},
        {"bytes as they are", 1162, 9, [](Impl& i) { i.TagValueBin.store("0A 0b"), i.BinaryConversion.store(0); },
         text("0A 0b")},
    };
    for (const auto& send : kTagSends) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(send.name) + ": " + c.name);
            tag(c.tag, c.type);
            // Sets the value properties this type needs; others keep what an earlier case stored,
            // so a type that read the wrong property would show up.
            c.set(impl());
            ASSERT_EQ(run(send.name, send.operation), 0) << impl().ResultCodeDescription.get();
            EXPECT_EQ(lastWrite(send.code), tlv(c.tag, c.value));
        }
    }
}

// Nothing is sent for a value that does not fit: the failure names the property, a structured
// tag is refused, and a value too long for the 16-bit length is not wrapped into it.
TEST_P(Requisites, ATagThatCannotBeBuiltIsRefusedBeforeSending) {
    struct Case {
        const char* name;
        std::function<void(Impl&)> set;
        int code;
        std::string message;
    };
    // Wraps a value setter into one that also chooses tag 1000 and the type. It captures copies,
    // because the setter is called long after typed has returned.
    const auto typed = [](std::int32_t type, std::function<void(Impl&)> value) {
        return [=](Impl& i) { i.TagNumber.store(1000), i.TagType.store(type), value(i); };
    };
    const auto nothing = [](Impl&) {};
    // The numbers sit just past the limits where that matters: 256 and -1 for a byte, 10 and -1
    // for the types 0 to 9. The text of 70000 bytes would wrap to a length of 4464 if only the low
    // 16 bits were kept.
    const Case cases[] = {
        {"tag 70000", [](Impl& i) { i.TagNumber.store(70000), i.TagType.store(0); }, -9, invalidProperty("TagNumber")},
        {"tag -1", [](Impl& i) { i.TagNumber.store(-1), i.TagType.store(0); }, -9, invalidProperty("TagNumber")},
        {"type 10", typed(10, nothing), -9, invalidProperty("TagType")},
        {"type -1", typed(-1, nothing), -9, invalidProperty("TagType")},
        {"byte of 256", typed(0, [](Impl& i) { i.TagValueInt.store(256); }), -9, invalidProperty("TagValueInt")},
        {"byte of -1", typed(0, [](Impl& i) { i.TagValueInt.store(-1); }), -9, invalidProperty("TagValueInt")},
        {"bit mask of two bytes", typed(5, [](Impl& i) { i.TagValueLength.store(2); }), -9,
         invalidProperty("TagValueLength for ttBitMask must be 1 or 4")},
        {"fraction too big", typed(4, [](Impl& i) { i.TagValueFVLN.store(1000000); }), -9, invalidProperty("TagValueFVLN")},
        {"text of 70000 bytes", typed(7, [](Impl& i) { i.TagValueStr.store(std::string(70000, 't')); }), -9, ""},
        {"structured", typed(8, nothing), -8, "Use FNBeginSTLVTag to add STLV"},
    };
    for (const auto& send : kTagSends) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(send.name) + ": " + c.name);
            c.set(impl());
            EXPECT_EQ(run(send.name, send.operation), c.code);
            // An empty message means that the case fixes the result code and leaves the
            // description unchecked.
            if (!c.message.empty()) {
                EXPECT_EQ(impl().ResultCodeDescription.get(), c.message);
            }
        }
        // Checked once after the whole table: a single case that reached the register would make
        // the count non-zero.
        EXPECT_EQ(writes(send.code), 0U);
    }
}

TEST_P(Requisites, ReadyBytesGoOutAsTheyAre) {
    const Bytes data = tlv(1030, text("A")) + tlv(1023, {0x00, 0x01});
    // Stored once for both sends, so the second one also shows that the first left TLVData as it
    // was.
    impl().TLVData.store(data);
    ASSERT_EQ(run("FNSendTLV", &Impl::FNSendTLV), 0);
    ASSERT_EQ(run("FNSendTLVOperation", &Impl::FNSendTLVOperation), 0);
    EXPECT_EQ(lastWrite(0xFF0C), data);
    EXPECT_EQ(lastWrite(0xFF4D), data);
}

// Two levels, then TagID set back to the root: the next tag is a sibling of the inner level.
TEST_P(Requisites, AStructuredRequisiteIsBuiltLevelByLevel) {
    tag(1059, 8);
    ASSERT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), 0);
    // TagID becomes the index of the level just opened, counted from 0 at the root, and later
    // additions go into the level it names.
    EXPECT_EQ(impl().TagID.get(), 0);
    tag(1030, 7);
    impl().TagValueStr.store("Хлеб");
    ASSERT_EQ(run("FNAddTag", &Impl::FNAddTag), 0);
    tag(1223, 8);
    ASSERT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), 0);
    // The inner level was opened while TagID was 0, so it hangs under the root and takes the next
    // index.
    EXPECT_EQ(impl().TagID.get(), 1);
    tag(1005, 7);
    impl().TagValueStr.store("ул. Ленина");
    ASSERT_EQ(run("FNAddTag", &Impl::FNAddTag), 0);
    // Without this step TagID would still be 1 and tag 1023 would land inside 1223 instead of
    // beside it.
    impl().TagID.store(0);
    tag(1023, 4);
    impl().TagValueFVLN.store(1.5);
    ASSERT_EQ(run("FNAddTag", &Impl::FNAddTag), 0);

    ASSERT_EQ(run("FNSendSTLVTag", &Impl::FNSendSTLVTag), 0) << impl().ResultCodeDescription.get();
    // The lengths nest: 8 bytes for tag 1030, 18 for 1223 with its 14-byte child, and 8 for 1023
    // make a root value of 34 bytes, 38 with the root's own head.
    const Bytes expected = tlv(1059, tlv(1030, cp866("Хлеб")) + tlv(1223, tlv(1005, cp866("ул. Ленина"))) +
                                         tlv(1023, {0x06, 0x60, 0xE3, 0x16}));
    EXPECT_EQ(lastWrite(0xFF0C), expected);
    // The send also leaves the finished bytes in TLVData, where the application can read what went
    // out.
    EXPECT_EQ(impl().TLVData.get(), expected);

    // A successful send consumes the tree, so adding and sending both demand a new FNBeginSTLVTag.
    EXPECT_EQ(run("FNAddTag", &Impl::FNAddTag), -8);
    EXPECT_EQ(impl().ResultCodeDescription.get(), "Call FNBeginSTLVTag first");
    EXPECT_EQ(run("FNSendSTLVTag", &Impl::FNSendSTLVTag), -8);
    EXPECT_EQ(impl().ResultCodeDescription.get(), "Call FNBeginSTLVTag first");
}

TEST_P(Requisites, ARefusedSendStillDiscardsTheTree) {
    for (const auto& send : {TagSend{"FNSendSTLVTag", &Impl::FNSendSTLVTag, 0xFF0C},
                             TagSend{"FNSendSTLVTagOperation", &Impl::FNSendSTLVTagOperation, 0xFF4D}}) {
        SCOPED_TRACE(send.name);
        tag(1059, 8);
        ASSERT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), 0);
        classic.control(fmt::format("fault result code={:X} value=2", send.code));
        EXPECT_EQ(run(send.name, send.operation), 2);
        // One write shows that the refusal came from the register after sending, unlike the tags
        // that are turned down before anything goes out.
        EXPECT_EQ(writes(send.code), 1U);
        tag(1030, 7);
        // The tree is gone although the register took nothing, so an application that wants to try
        // again has to build the requisite anew.
        EXPECT_EQ(run("FNAddTag", &Impl::FNAddTag), -8);
        EXPECT_EQ(impl().ResultCodeDescription.get(), "Call FNBeginSTLVTag first");
        classic.device().startAt(classic.journal());
    }
}

// A tree whose value passes the 16-bit length is refused unsent and let go, so that the next
// structured requisite starts afresh; a single tag too long never enters it.
TEST_P(Requisites, AStructuredRequisiteTooLongForItsLengthIsRefusedAndLetGo) {
    tag(1059, 8);
    ASSERT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), 0);
    tag(1030, 7);
    impl().TagValueStr.store(std::string(70000, 'x'));
    EXPECT_EQ(run("FNAddTag", &Impl::FNAddTag), -9);
    // Each tag of 40000 bytes fits its own 16-bit length, but two of them with their heads make
    // 80008 bytes, past the 65535 the root's length can hold. The excess therefore appears when
    // the tree is sent, not when a tag is added.
    impl().TagValueStr.store(std::string(40000, 'x'));
    ASSERT_EQ(run("FNAddTag", &Impl::FNAddTag), 0);
    ASSERT_EQ(run("FNAddTag", &Impl::FNAddTag), 0);
    EXPECT_EQ(run("FNSendSTLVTag", &Impl::FNSendSTLVTag), -9);
    EXPECT_EQ(writes(0xFF0C), 0U);
    EXPECT_EQ(run("FNAddTag", &Impl::FNAddTag), -8);
}

TEST_P(Requisites, TagIdMustNameAnOpenLevel) {
    tag(1059, 8);
    ASSERT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), 0);
    // One level is open, so 0 is the sole valid index: 1 lies just past the end and -1 just below
    // the start.
    for (const std::int32_t id : {1, -1}) {
        SCOPED_TRACE(id);
        impl().TagID.store(id);
        tag(1030, 7);
        EXPECT_EQ(run("FNAddTag", &Impl::FNAddTag), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("TagID"));
        EXPECT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("TagID"));
    }
    // With a valid TagID the refusal is now about the type: FNAddTag takes no structured tag,
    // since a nested level has to be opened by FNBeginSTLVTag.
    impl().TagID.store(0);
    tag(1030, 8);
    EXPECT_EQ(run("FNAddTag", &Impl::FNAddTag), -8);
    EXPECT_EQ(impl().ResultCodeDescription.get(), "Use FNBeginSTLVTag to add STLV");
    // The refused calls neither opened a level nor added a child. Unlike a failed send, a failed
    // addition leaves the tree in place to be continued.
    EXPECT_EQ(impl().stlvLevels.size(), 1U);
    EXPECT_TRUE(impl().stlvUnderConstruction->children().empty());
}

TEST_P(Requisites, AnOperationTagWithAMarkedProductCodeMarksThePosition) {
    // Sends tag 1162 as a position requisite from hexadecimal text, so the value's leading bytes
    // decide the marked-goods state.
    const auto productCode = [&](const char* hex) {
        tag(1162, 9);
        impl().BinaryConversion.store(1);
        impl().TagValueBin.store(hex);
        return run("FNSendTagOperation", &Impl::FNSendTagOperation);
    };
    ASSERT_EQ(productCode("44 4D 01 02"), 0);
    EXPECT_TRUE(impl().productCodeSent);
    // Follows a code that set the flag, so the false below shows that a product code of another
    // kind actively clears it.
    ASSERT_EQ(productCode("00 05 01 02"), 0);
    EXPECT_FALSE(impl().productCodeSent);
    for (const char* kind : {"52 46", "C5 14", "C5 1E"}) {
        // Reset before each kind, or the true left by the previous one would hide a kind that is
        // not recognised.
        impl().productCodeSent = false;
        ASSERT_EQ(productCode((std::string(kind) + " 00").c_str()), 0);
        EXPECT_TRUE(impl().productCodeSent) << kind;
    }

    // Another tag leaves the state alone; ready bytes without a product code clear it.
    tag(1030, 7);
    impl().TagValueStr.store("x");
    ASSERT_EQ(run("FNSendTagOperation", &Impl::FNSendTagOperation), 0);
    EXPECT_TRUE(impl().productCodeSent);
    // A single tag other than 1162 kept the flag, but the same tag sent as ready bytes clears it:
    // for ready bytes, finding no product code counts as an unmarked position.
    impl().TLVData.store(tlv(1030, text("x")));
    ASSERT_EQ(run("FNSendTLVOperation", &Impl::FNSendTLVOperation), 0);
    EXPECT_FALSE(impl().productCodeSent);

    // A structured requisite's own tag is never a product code.
    impl().productCodeSent = true;
    tag(1059, 8);
    ASSERT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), 0);
    ASSERT_EQ(run("FNSendSTLVTagOperation", &Impl::FNSendSTLVTagOperation), 0);
    EXPECT_FALSE(impl().productCodeSent);

    // A refused send keeps what was there.
    impl().TLVData.store(tlv(1162, {0x44, 0x4D, 0x01}));
    ASSERT_EQ(run("FNSendTLVOperation", &Impl::FNSendTLVOperation), 0);
    EXPECT_TRUE(impl().productCodeSent);
    // The bytes that follow hold no product code and would clear the flag if accepted, as they did
    // above. Because the register refuses them, the flag must stay set, so it may change only
    // after a successful send.
    classic.control("fault result code=FF4D value=2");
    impl().TLVData.store(tlv(1030, text("x")));
    EXPECT_EQ(run("FNSendTLVOperation", &Impl::FNSendTLVOperation), 2);
    EXPECT_TRUE(impl().productCodeSent);
}

TEST_P(Requisites, TheUserRequisiteIsSentAsOneStructuredTagAndLeavesTheTreeAlone) {
    tag(1059, 8);
    ASSERT_EQ(run("FNBeginSTLVTag", &Impl::FNBeginSTLVTag), 0);
    impl().UserAttributeName.store("Цвет");
    impl().UserAttributeValue.store("синий");
    ASSERT_EQ(run("FNSendUserAttribute", &Impl::FNSendUserAttribute), 0);
    // Tags 1085 and 1086 take 8 and 9 bytes with their heads, so tag 1084 has a value of 17 bytes.
    const Bytes expected = tlv(1084, tlv(1085, cp866("Цвет")) + tlv(1086, cp866("синий")));
    EXPECT_EQ(lastWrite(0xFF0C), expected);
    EXPECT_EQ(impl().TLVData.get(), expected);
    // The operation builds its own structured tag, so a requisite the application has begun is
    // still open afterwards and can be continued.
    EXPECT_NE(impl().stlvUnderConstruction, nullptr);
    // 0x2F is the command that prints a requisite's line; this operation stores the requisite
    // without printing one.
    EXPECT_TRUE(classic.device().requestsOf(0x2F).empty());
}

INSTANTIATE_TEST_SUITE_P(Framings, Requisites, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const testing::TestParamInfo<emu::Framing>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // letters, digits and underscores.
                             return info.param == emu::Framing::V1 ? std::string("V1") : std::string("V2");
                         });

// The e-mail requisites on a register of each model kind, with its print setting.
struct EmailCase {
    const char* name;
    const char* model;
    // Table and field locate the print setting, which lies in a different cell for kind 1 than for
    // the others; the row is 1 in every case.
    std::uint8_t table;
    std::uint8_t field;
    // Written to the cell as a single byte, so a case must keep it within 0 to 255.
    std::uint64_t setting;
    bool customerPrinted;
    bool senderPrinted;
};
// On kind 0 two separate bits suppress the print: 0x10 the customer's line and 0x08 the sender's.
// 0xE7 sets every other bit of the byte and both lines still print. On kind 1 a single setting
// governs both lines, and on kind 2 neither prints even with a zero setting.
const EmailCase kEmailCases[] = {
    {"kind 0 prints both", "kind0", 17, 12, 0x00, true, true},
    {"kind 0 without the customer's", "kind0", 17, 12, 0x10, false, true},
    {"kind 0 without the sender's", "kind0", 17, 12, 0x08, true, false},
    {"kind 0 with other bits only", "kind0", 17, 12, 0xE7, true, true},
    {"kind 1 prints", "kind1", 1, 50, 0, true, true},
    {"kind 1 prints none", "kind1", 1, 50, 0x10, false, false},
    {"kind 2 never prints", "kind2", 17, 12, 0, false, false},
};

// GoogleTest finds this by the argument's type and shows the case's name in its messages;
// otherwise it would dump the structure's bytes.
void PrintTo(const EmailCase& c, std::ostream* out) { *out << c.name; }

// A register with a receipt open, and what it stored and printed of the e-mail requisites.
class EmailRegister {
protected:
    // The class does not derive from a GoogleTest fixture, so that it can be combined both with a
    // parameterised one and with a plain one.
    EmailRegister() { classic.emulator().model().with(receiptWithPosition); }
    Impl& impl() { return classic.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }
    // Gives the lines in the order they were printed, from the register's side, so it shows what
    // reached the paper and not just what was requested.
    std::vector<std::string> printed() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.printer.texts(emu::PrintKind::LineWithFont); });
    }
    Bytes lastWrite() {
        const auto found = classic.device().requestsOf(0xFF0C);
        return found.empty() ? Bytes{} : Bytes(found.back().request.begin() + kTlvAt, found.back().request.end());
    }

    EmulatedClassic classic;
};

// The register of the case's model kind with the case's print setting, read afresh.
class EmailRequisites : public EmailRegister, public testing::TestWithParam<EmailCase> {
protected:
    // The order matters: the model is chosen first, then the receipt and the print setting are
    // placed in the state that results, and connecting comes last so that the driver reads the
    // register with all of this in force.
    EmailRequisites() {
        const EmailCase& c = GetParam();
        classic.control(std::string("model ") + c.model);
        classic.emulator().model().with([&](emu::RegisterState& s) {
            receiptWithPosition(s);
            s.settings.tables.set(c.table, 1, c.field, {static_cast<std::uint8_t>(c.setting)});
        });
        classic.connect();
    }
};

TEST_P(EmailRequisites, TheRequisiteIsStoredAndPrintedAsTheRegisterSays) {
    struct Operation {
        const char* name;
        void (Impl::*operation)();
        std::uint16_t tag;
        bool printed;
        std::string line;
    };
    const Operation operations[] = {
        {"FNSendCustomerEmail", &Impl::FNSendCustomerEmail, 1008, GetParam().customerPrinted,
         "ЭЛ. АДР. ПОКУПАТЕЛЯ: buyer@example.ru"},
        {"FNSendSenderEmail", &Impl::FNSendSenderEmail, 1117, GetParam().senderPrinted,
         "ЭЛ.АДР.ОТПРАВИТЕЛЯ: shop@example.ru"},
    };
    // Both addresses are present during both operations, so one that picked the wrong property
    // would send or print the other's address.
    impl().CustomerEmail.store("buyer@example.ru");
    impl().EmailAddress.store("shop@example.ru");
    // The print line must not cost the application its own text, so a recognisable value is stored
    // here and checked after each operation.
    impl().StringForPrinting.store("the application's");
    for (const auto& op : operations) {
        SCOPED_TRACE(op.name);
        // The same register serves both operations, so a printed line is judged by growth from
        // this count.
        const std::size_t before = printed().size();
        ASSERT_EQ(run(op.name, op.operation), 0) << impl().ResultCodeDescription.get();
        const std::string address = op.tag == 1008 ? "buyer@example.ru" : "shop@example.ru";
        // The requisite is stored whether or not a line is printed. The addresses are plain ASCII,
        // which CP866 leaves unchanged, so no conversion is needed here.
        EXPECT_EQ(lastWrite(), tlv(op.tag, text(address)));
        const auto lines = printed();
        if (op.printed) {
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ(lines.back(), op.line);
        } else {
            EXPECT_EQ(lines.size(), before);
        }
        EXPECT_EQ(impl().StringForPrinting.get(), "the application's");
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, EmailRequisites, testing::ValuesIn(kEmailCases),
                         [](const testing::TestParamInfo<EmailCase>& info) {
                             std::string name = info.param.name;
                             // Replaces whatever GoogleTest would reject in a name: "kind 1
                             // prints" becomes "kind_1_prints". Two cases whose names differ just
                             // in punctuation would collide, and test names have to be unique.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

class EmailPrinting : public EmailRegister, public testing::Test {};

TEST_F(EmailPrinting, TwoSlashesStoreTheAddressWithoutThemAndPrintNothing) {
    impl().CustomerEmail.store("//buyer@example.ru");
    ASSERT_EQ(run("FNSendCustomerEmail", &Impl::FNSendCustomerEmail), 0);
    // The slashes are an instruction to the driver and not part of the address, so the length in
    // the head must not count them.
    EXPECT_EQ(lastWrite(), tlv(1008, text("buyer@example.ru")));
    EXPECT_TRUE(printed().empty());
}

TEST_F(EmailPrinting, TheDriversSwitchSuppressesThePrint) {
    impl().skipRequisitePrint = true;
    impl().CustomerEmail.store("buyer@example.ru");
    impl().EmailAddress.store("shop@example.ru");
    ASSERT_EQ(run("FNSendCustomerEmail", &Impl::FNSendCustomerEmail), 0);
    ASSERT_EQ(run("FNSendSenderEmail", &Impl::FNSendSenderEmail), 0);
    // The switch affects the paper alone: both requisites still reach the storage.
    EXPECT_EQ(classic.device().requestsOf(0xFF0C).size(), 2U);
    EXPECT_TRUE(printed().empty());
}

// The storage gets CP866, the paper the register's own code page: both read as the same text.
TEST_F(EmailPrinting, ACyrillicAddressPrintsReadably) {
    impl().CustomerEmail.store("почта@пример.рф");
    ASSERT_EQ(run("FNSendCustomerEmail", &Impl::FNSendCustomerEmail), 0);
    // The stored bytes are compared in CP866, while the printed line below is compared as UTF-8
    // text, so each path's conversion is checked separately.
    EXPECT_EQ(lastWrite(), tlv(1008, cp866("почта@пример.рф")));
    EXPECT_EQ(printed(), (std::vector<std::string>{"ЭЛ. АДР. ПОКУПАТЕЛЯ: почта@пример.рф"}));
}

// The requisite is in the storage already when the paper refuses the line; the application's
// text comes back all the same.
TEST_F(EmailPrinting, AFailedPrintFailsTheOperationAndRestoresTheText) {
    impl().CustomerEmail.store("buyer@example.ru");
    impl().StringForPrinting.store("kept");
    // Refuses the line print and leaves 0xFF0C alone, so the failure strikes after the requisite
    // has been accepted.
    classic.control("fault result code=2F value=115");
    EXPECT_EQ(run("FNSendCustomerEmail", &Impl::FNSendCustomerEmail), 115);
    // A result of 115 therefore does not mean that the requisite is missing: the storage was sent
    // it once, before the print failed.
    EXPECT_EQ(classic.device().requestsOf(0xFF0C).size(), 1U);
    EXPECT_EQ(impl().StringForPrinting.get(), "kept");
}

}  // namespace
}  // namespace orvanta::test
