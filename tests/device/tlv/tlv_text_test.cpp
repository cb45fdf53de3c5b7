// Dumps and JSON of requisites parsed from bytes and built in code.
#include <memory>
#include <string>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/tlv/tlv_text.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

using namespace orvanta::tlv;

// A shift number 5, an item (name "Milk", quantity 1.500) and a calculation sign 1.
const char* const kDocument = "0E 04 04 00 05 00 00 00 "
                              "23 04 14 00 06 04 04 00 4D 69 6C 6B FF 03 03 00 03 DC 05 1E 04 01 00 01 "
                              "1E 04 01 00 01";

// The bytes die with this function while the list lives on, so the values must own their data.
TlvList parseHex(const char* hex) {
    const auto bytes = ventrix::hexToBytes(hex);
    return parseTLV(bytes.data(), bytes.size(), 1, getTagInfo);
}

// Values made this way keep level 0, since it is the parser that assigns levels from 1 up. The
// quantity is 1500 with 3 decimals, shown as 1.500. Unlike the item in kDocument, this one has no
// calculation sign.
std::unique_ptr<Stlv> itemInCode() {
    auto item = std::make_unique<Stlv>(1059);
    item->add(std::make_unique<StringTLV>(1030, "Milk"));
    item->add(std::make_unique<FvlnTLV>(1023, 1500, 3));
    return item;
}

TEST(TlvDump, ParsedRequisitesEndEachLineWithALineFeed) {
    // The item's length 0x14 is 20: 8 bytes of name, 7 of quantity and 5 of sign. The last 5 bytes
    // of the buffer therefore form a third value at the top, not a fourth child.
    const TlvList document = parseHex(kDocument);
    // The flag puts the tag number and a comma before the print name; the value and the indent do
    // not depend on it.
    EXPECT_EQ(dumpTLV(*document[0], true), "1038,НОМЕР СМЕНЫ:5\n");
    EXPECT_EQ(dumpTLV(*document[0], false), "НОМЕР СМЕНЫ:5\n");
    EXPECT_EQ(dumpTLV(*document[1], true),
              "1059,ПРЕДМ. РАСЧЕТА\n"
              " 1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:Milk\n"
              " 1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.500\n"
              " 1054,ПРИЗН. РАСЧЕТА:Приход\n");
    EXPECT_EQ(dumpTLV(*document[1], false),
              "ПРЕДМ. РАСЧЕТА\n"
              " НАИМЕН. ПРЕДМ. РАСЧЕТА:Milk\n"
              " КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.500\n"
              " ПРИЗН. РАСЧЕТА:Приход\n");
}

TEST(TlvDump, NestedLevelsIndentByOneBlankALevel) {
    // The lengths 13, 9 and 5 each cover the next header and its content. The innermost value has
    // level 4 and so gets three blanks, one less than its level.
    const TlvList list = parseHex("23 04 0D 00 23 04 09 00 23 04 05 00 1E 04 01 00 02");
    EXPECT_EQ(tlvToText(list, true),
              "1059,ПРЕДМ. РАСЧЕТА\n"
              " 1059,ПРЕДМ. РАСЧЕТА\n"
              "  1059,ПРЕДМ. РАСЧЕТА\n"
              "   1054,ПРИЗН. РАСЧЕТА:Возврат прихозда\n");
}

TEST(TlvDump, ValuesBuiltInCodeLoseOnlyTheirLastLineFeed) {
    const UintTLV<std::uint32_t, 0> shift(1038, 5);
    // The same requisite parsed from bytes ends in a line feed, as the first test shows. Code that
    // puts dumps together must not count on either form.
    EXPECT_EQ(dumpTLV(shift, true), "1038,НОМЕР СМЕНЫ:5");
    EXPECT_EQ(dumpTLV(shift, false), "НОМЕР СМЕНЫ:5");
    // An STLV of level 0 shows no tag on its own line; its children, of level 0 too, stand
    // unindented, each on a line of its own.
    EXPECT_EQ(dumpTLV(*itemInCode(), true),
              "ПРЕДМ. РАСЧЕТА\n"
              "1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:Milk\n"
              "1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.500");
    // With no children, the line feed after the name is itself the last one and goes.
    EXPECT_EQ(dumpTLV(Stlv(1059), false), "ПРЕДМ. РАСЧЕТА");
}

TEST(TlvDump, AListJoinsItsDumpsWithoutALastLineFeed) {
    // Here the parsed values lose the final line feed that each has in its own dump.
    EXPECT_EQ(tlvToText(parseHex(kDocument), false),
              "НОМЕР СМЕНЫ:5\n"
              "ПРЕДМ. РАСЧЕТА\n"
              " НАИМЕН. ПРЕДМ. РАСЧЕТА:Milk\n"
              " КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.500\n"
              " ПРИЗН. РАСЧЕТА:Приход\n"
              "ПРИЗН. РАСЧЕТА:Приход");
    // A list of one is that requisite's dump as it is.
    EXPECT_EQ(tlvToText(parseHex("0E 04 04 00 05 00 00 00"), true), "1038,НОМЕР СМЕНЫ:5\n");
    EXPECT_EQ(tlvToText({}, true), "");

    // Dumps of values built in code come without a final line feed, so the list has to put one
    // between them; otherwise the shift number and the item would run together.
    TlvList inCode;
    inCode.push_back(std::make_unique<UintTLV<std::uint32_t, 0>>(1038, 5));
    inCode.push_back(itemInCode());
    inCode.push_back(std::make_unique<UintTLV<std::uint8_t, 0>>(1054, 3));
    EXPECT_EQ(tlvToText(inCode, true),
              "1038,НОМЕР СМЕНЫ:5\n"
              "ПРЕДМ. РАСЧЕТА\n"
              "1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:Milk\n"
              "1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.500\n"
              "1054,ПРИЗН. РАСЧЕТА:Расход");
}

TEST(TlvJson, MembersStandAsTagDescValueAndStlvsHoldArrays) {
    const TlvList document = parseHex(kDocument);
    // The tag is a JSON number, but the value is a string even for a numeric requisite, because it
    // carries the display text.
    EXPECT_EQ(documentToJson(*document[0]), R"({"tag":1038,"desc":"НОМЕР СМЕНЫ","value":"5"})");
    const std::string item =
        R"({"tag":1059,"desc":"ПРЕДМ. РАСЧЕТА","value":[)"
        R"({"tag":1030,"desc":"НАИМЕН. ПРЕДМ. РАСЧЕТА","value":"Milk"},)"
        R"({"tag":1023,"desc":"КОЛ-ВО ПРЕДМ. РАСЧЕТА","value":"1.500"},)"
        R"({"tag":1054,"desc":"ПРИЗН. РАСЧЕТА","value":"Приход"}]})";
    // Whole strings are compared, so the order of the members and the absence of blanks are part
    // of what is fixed here.
    EXPECT_EQ(documentToJson(*document[1]), item);
    const std::string list = tlvListToJson(document);
    EXPECT_EQ(list, R"([{"tag":1038,"desc":"НОМЕР СМЕНЫ","value":"5"},)" + item +
                        R"(,{"tag":1054,"desc":"ПРИЗН. РАСЧЕТА","value":"Приход"}])");
    // Parsing and writing again gives the same text, so the output is valid JSON and is spaced and
    // escaped just as Boost writes it.
    EXPECT_EQ(boost::json::serialize(boost::json::parse(list)), list);
    EXPECT_EQ(boost::json::parse(list).as_array().at(1).at("value").as_array().size(), 3u);
}

TEST(TlvJson, AListOfOneIsItsObjectAndAnEmptyListAnEmptyArray) {
    // A reader of this JSON must accept both forms: an object for one requisite, an array for none
    // or for several.
    EXPECT_EQ(tlvListToJson(parseHex("0E 04 04 00 05 00 00 00")), R"({"tag":1038,"desc":"НОМЕР СМЕНЫ","value":"5"})");
    EXPECT_EQ(tlvListToJson({}), "[]");
    // An STLV without children still has an array as its value, not an empty string.
    EXPECT_EQ(documentToJson(Stlv(1059)), R"({"tag":1059,"desc":"ПРЕДМ. РАСЧЕТА","value":[]})");
    // Quotes and the tab of a print name are escaped.
    EXPECT_EQ(documentToJson(StringTLV(1280, "x")), R"({"tag":1280,"desc":"дополнительный реквизит ОТР\t","value":"x"})");
    EXPECT_EQ(documentToJson(Stlv(1129)), R"({"tag":1129,"desc":"СЧЕТЧИКИ ОПЕР. \"ПРИХОД\"","value":[]})");
}

TEST(TlvJson, AnUnknownTagFailsTheDumpAndTheJson) {
    Stlv item(1059);
    // Neither the constructor nor add looks the tag up, so an unknown one goes unnoticed until a
    // text is asked for.
    item.add(std::make_unique<StringTLV>(9999, "x"));
    // The item's own tag is known; one unknown child is enough to fail the whole output.
    EXPECT_THROW(dumpTLV(item, true), orvanta::LogicException);
    EXPECT_THROW(documentToJson(item), orvanta::LogicException);
    EXPECT_THROW(StringTLV(9999, "x").formattedValue(), orvanta::LogicException);
    // toString gives the plain text without the tag table, which is why it works where
    // formattedValue throws.
    EXPECT_EQ(StringTLV(9999, "x").toString(), "x");
}

TEST(TimeOfDay, IsTwoDigitsEach) {
    // The bytes are hours, minutes and seconds in that order; 9, 5, 0 shows that single digits and
    // zero get a leading zero.
    const std::uint8_t morning[3] = {9, 5, 0};
    const std::uint8_t evening[3] = {23, 59, 59};
    EXPECT_EQ(orvanta::formatTimeOfDay(morning), "09:05:00");
    EXPECT_EQ(orvanta::formatTimeOfDay(evening), "23:59:59");
}

}  // namespace
