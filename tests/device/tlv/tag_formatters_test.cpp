// The display texts of the tags that have their own, in both languages, and the padding of
// text requisites with its warning.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_values.hpp"
#include "tests/support/subprocess.hpp"
#include "texts/language.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

using namespace orvanta::tlv;

// The one-byte tags behave differently for the same kind of bits. 1055 is given one bit and shows
// that bit's name, while 1062 joins the names of all its bits with commas: 0x21 has bits 0 and 5
// set and gives the first and the sixth name. Bits 6 and 7 have no name, so 0xC0 for 1055 shows
// nothing.
std::unique_ptr<AbstractTLV> byte(std::uint16_t tag, std::uint8_t value) {
    return std::make_unique<UintTLV<std::uint8_t, 0>>(tag, value);
}
// 1205 is shown as the numbers of its set bits, counted from 1. 0x3F gives 1 to 6; 0x41 gives only
// "1", because bit 6 is not shown. Zero gives "0", but a value with nothing except an unshown bit
// gives an empty text.
std::unique_ptr<AbstractTLV> bits32(std::uint16_t tag, std::uint32_t value) {
    return std::make_unique<UintTLV<std::uint32_t, 0>>(tag, value);
}
// Amounts are whole hundredths, so 5 becomes 0.05. The largest 64-bit value keeps all 20 digits,
// which a formatter going through double would lose.
std::unique_ptr<AbstractTLV> vln(std::uint16_t tag, std::uint64_t value) { return std::make_unique<VlnTlv>(tag, value); }
// For 1077 the last four of six bytes are read with the high byte first: 12 34 56 78 is 305419896,
// and the two bytes before them do not count.
std::unique_ptr<AbstractTLV> bytes(std::uint16_t tag, const char* hex) {
    return std::make_unique<ByteArrayTLV>(tag, ventrix::hexToBytes(hex));
}
// The constructor takes bytes already in code page 866, unlike make_taginfo_tlv, which takes
// UTF-8.
std::unique_ptr<AbstractTLV> text(std::uint16_t tag, const std::string& cp866) {
    return std::make_unique<StringTLV>(tag, cp866);
}

// The DISABLED_ prefix keeps this out of an ordinary run. ShowTheValuesInEachLanguage starts it by
// name, once for each language.
TEST(TagFormattersChild, DISABLED_ShowTheValuesInTheProcesssLanguage) {
    const bool russian = orvanta::currentLanguage() == orvanta::kLanguageRussian;
    struct Case {
        std::unique_ptr<AbstractTLV> value;
        std::string english;
        std::string russian;  // empty: as in English
    };
    // Rows with a Russian text are the amounts, where only the decimal separator differs. For 1008
    // an @ in the text selects the e-mail label, and a text without one gets the telephone label.
    // 1189 and 1209 turn 1 to 4 into version names, and a number outside these, such as 7, is
    // shown as it is.
    Case cases[] = {
        {vln(1020, 12345), "123.45", "123,45"},
        {vln(1020, 5), "0.05", "0,05"},
        {vln(1031, 0), "0.00", "0,00"},
        {vln(1220, ~0ull), "184467440737095516.15", "184467440737095516,15"},
        {vln(1229, 12345), "12345", ""},  // an excise number, not an amount
        {byte(1054, 1), "Приход", ""},
        {byte(1054, 2), "Возврат прихозда", ""},
        {byte(1054, 3), "Расход", ""},
        {byte(1054, 4), "Возврат расхода", ""},
        {byte(1054, 0), "Неизв. тип", ""},
        {byte(1054, 9), "Неизв. тип", ""},
        {byte(1055, 6), "УСН доход", ""},
        {byte(1055, 1), "ОСН", ""},
        {byte(1055, 0x20), "Патент", ""},
        {byte(1055, 0xC0), "", ""},
        {byte(1062, 0x21), "ОСН,Патент", ""},
        {byte(1062, 0x3F), "ОСН,УСН доход,УСН доход - расход,ЕНВД,ЕСН,Патент", ""},
        {byte(1062, 0), "", ""},
        {bits32(1205, 0), "0", ""},
        {bits32(1205, 0x41), "1", ""},
        {bits32(1205, 0x3F), "1,2,3,4,5,6", ""},
        {bits32(1205, 0x80000000), "", ""},
        {bytes(1077, "00 00 12 34 56 78"), "305419896", ""},
        {bytes(1077, "FF FF FF FF FF FF"), "4294967295", ""},
        {bytes(1077, "12 34 56"), "12 34 56", ""},  // too short for a fiscal sign: the bytes
        {bytes(1077, ""), "", ""},
        {byte(1189, 1), "1.0", ""},
        {byte(1189, 2), "1.05", ""},
        {byte(1209, 3), "1.1", ""},
        {byte(1209, 4), "1.2", ""},
        {byte(1189, 7), "7", ""},
        {text(1008, "buyer@example.ru"), "ЭЛ. АДР. ПОКУПАТЕЛЯ: buyer@example.ru", ""},
        {text(1008, "+79001234567"), "ТЕЛ. ПОКУПАТЕЛЯ: +79001234567", ""},
        {text(1008, "\x88\xA2\xA0\xAD@\xAC\xA0\xA8\xAB"), "ЭЛ. АДР. ПОКУПАТЕЛЯ: Иван@маил", ""},
        {text(1008, "\xFF"), "ТЕЛ. ПОКУПАТЕЛЯ:  ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value->tag());
        // An empty Russian text means the English one applies, so a row cannot expect an empty
        // text in Russian alone.
        EXPECT_EQ(c.value->formattedValue(), russian && !c.russian.empty() ? c.russian : c.english);
    }
}

TEST(TagFormatters, ShowTheValuesInEachLanguage) {
    for (const char* lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        // The filter has to match the child's suite and test name exactly, so renaming the child
        // means changing this string too.
        const auto child = testsupport::runChildTest("TagFormattersChild.DISABLED_ShowTheValuesInTheProcesssLanguage",
                                                     testsupport::ProcessOptions{{"ORVANTA_LANG", lang}});
        EXPECT_TRUE(child.childTestPassed()) << child.describe();
    }
}

// Padding adds blanks on the right up to the tag's width: 12 for 1017 and 1228, 3 for 1244, 20 for
// 1036. A text that is already longer is kept whole, and an unknown tag such as 9999 is stored
// unpadded instead of failing.
TEST(TextRequisite, IsPaddedByItsTagsNormaliser) {
    struct Case {
        std::uint16_t tag;
        std::string utf8;
        std::string stored;
    };
    for (const Case& c : {Case{1017, "7704211201", "7704211201  "},
                          Case{1017, "770421120101", "770421120101"},
                          Case{1017, "7704211201012", "7704211201012"},
                          Case{1228, "", "            "},
                          Case{1244, "RU", "RU "},
                          Case{1036, "A1", "A1                  "},
                          Case{1230, "643", "643"},
                          Case{1021, "Иван", "\x88\xA2\xA0\xAD"},
                          Case{1038, "12", "12"},  // a number tag: still a text requisite
                          Case{9999, "x", "x"}}) {
        SCOPED_TRACE(c.tag);
        const auto value = StringTLV::make_taginfo_tlv(c.tag, c.utf8);
        const auto* requisite = dynamic_cast<const StringTLV*>(value.get());
        // This must stop the test, since the lines below dereference the pointer.
        ASSERT_NE(requisite, nullptr);
        EXPECT_EQ(requisite->tag(), c.tag);
        EXPECT_EQ(requisite->bytes(), c.stored);
    }
}

TEST(TextRequisite, InvalidUtf8FailsWithOutOfRange) {
    // The byte FF cannot occur in UTF-8. The emoji below is valid UTF-8 but has no place in code
    // page 866; it does not throw, and its four bytes become one.
    EXPECT_THROW(StringTLV::make_taginfo_tlv(1017, "77\xFF"), orvanta::OutOfRangeException);
    EXPECT_EQ(StringTLV::make_taginfo_tlv(1021, "\xF0\x9F\x98\x80")->valueLength(), 1u);
}

// Each call sets off one of the warnings its parent test looks for. The lengths show that a
// warning neither cuts the text nor rejects it.
TEST(TextRequisiteChild, DISABLED_OverlongAndUnknown) {
    EXPECT_EQ(StringTLV::make_taginfo_tlv(1017, "7704211201012")->valueLength(), 13u);
    EXPECT_EQ(StringTLV::make_taginfo_tlv(1036, std::string(21, '1'))->valueLength(), 21u);
    EXPECT_EQ(StringTLV::make_taginfo_tlv(1230, "6430")->valueLength(), 4u);
    EXPECT_EQ(StringTLV::make_taginfo_tlv(9999, "x")->valueLength(), 1u);
}

TEST(TextRequisite, OverlongTextsAndUnknownTagsAreLoggedWithDiagnosticLoggersOn) {
    // Source and message are searched for separately, so a match does not prove that they stand on
    // the same line.
    const char* const lines[] = {"[orvanta::tlv::fillupINNto12", "INN length can't be >12",
                                 "[orvanta::tlv::fillupSNto20", "SN length can't be >20",
                                 "[orvanta::tlv::fillupCountryC", "Country code length can't be >3",
                                 "[orvanta::tlv::StringTLV::make", "tag 9999 not found in taginfo"};
    // 16 is bit 4 alone. The second run uses 15, every bit below it, so the two together show that
    // this bit and no lower one turns the warnings on.
    const auto on = testsupport::runChildTestLogging("TextRequisiteChild.DISABLED_OverlongAndUnknown",
                                                     testsupport::ProcessOptions{{"ORVANTA_LOG_FLAGS", "16"}});
    ASSERT_TRUE(on.process.childTestPassed()) << on.process.describe();
    for (const char* line : lines) EXPECT_NE(on.text.find(line), std::string::npos) << line << "\n" << on.text;
    EXPECT_NE(on.text.find("[W]"), std::string::npos) << on.text;

    const auto off = testsupport::runChildTestLogging("TextRequisiteChild.DISABLED_OverlongAndUnknown",
                                                      testsupport::ProcessOptions{{"ORVANTA_LOG_FLAGS", "15"}});
    ASSERT_TRUE(off.process.childTestPassed()) << off.process.describe();
    for (const char* line : lines) EXPECT_EQ(off.text.find(line), std::string::npos) << line << "\n" << off.text;
}

}  // namespace
