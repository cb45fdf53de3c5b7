// The receipt document end to end: its commands go to the emulated register over TCP through
// the command facade, in both framings; the record gives the storage's document number, fiscal
// sign and change, and the signed document holds what the receipt said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include <boost/json.hpp>

#include "dapi/api.hpp"
#include "dapi/close_check.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/dapi_register.hpp"

namespace {

namespace emu = orvanta::emulator;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kCheckPath = "/api/v2.0/operation/check";

// A sale of three items, the second marked with the code 01 02 03 04 05 06, for 66 rubles.
std::string threeItemSale(double cash) {
    // The total is 10 * 1 + 20.5 * 2 + 5 * 3 = 66, so a cash sum of 100 leaves change and 60 is
    // too little. std::to_string writes 100 as 100.000000, which is still a valid JSON number.
    return R"({"operation_type": "in", "tax_system_type": 1, "cashier": "Иванов", "total_cash": )" +
           std::to_string(cash) + R"(, "items": [
        {"name": "Milk", "price": 10, "quantity": 1},
        {"name": "Shoes", "price": 20.5, "quantity": 2, "item_code": {"codes": ["AQIDBAUG"]}},
        {"name": "Bread", "price": 5, "quantity": 3, "vat_type": 2}]})";
}

// An emulated register with its shift open and a facade connected to it over TCP.
class CheckOnTheRegister : public testsupport::DapiRegister {
public:
    explicit CheckOnTheRegister(emu::Framing framing) : DapiRegister(framing) {
        // The shift is opened by writing the state directly, so a test sends nothing but its
        // receipt. It is recorded twice, in the register's books and in the storage's session, and
        // both get number 1 to agree with each other.
        emulator().model().with([](emu::RegisterState& s) {
            s.books.shift = {true, 1, emu::registerNow(s)};
            s.fs.sessionOpen = true;
            s.fs.sessionNumber = 1;
            s.fs.sessionOpenedAt = emu::registerNow(s);
            emu::syncMode(s);
        });
    }
    // This name hides the two-argument run of the base class, hence the qualified call.
    testsupport::DapiRun run(const std::string& input) { return DapiRegister::run(kCheckPath, input); }
};

// Looks for the bytes at any position, so a record nested inside an item's block is found too.
// Callers pass a whole record with its tag and length, which makes a chance match on the value
// alone unlikely.
bool holds(const Bytes& tlv, const Bytes& part) {
    return std::search(tlv.begin(), tlv.end(), part.begin(), part.end()) != tlv.end();
}

// Builds the tag and the length in two bytes each, low byte first, and then the value: tag 1021
// with six bytes starts FD 03 06 00. A value longer than 65535 bytes would lose the top of its
// length.
Bytes record(std::uint16_t tag, const Bytes& value) {
    // Sized once and filled in place: GCC 12's optimiser misreads an insert after a four-byte
    // initialiser list as out of bounds.
    Bytes bytes(4 + value.size());
    bytes[0] = static_cast<std::uint8_t>(tag);
    bytes[1] = static_cast<std::uint8_t>(tag >> 8);
    bytes[2] = static_cast<std::uint8_t>(value.size());
    bytes[3] = static_cast<std::uint8_t>(value.size() >> 8);
    std::copy(value.begin(), value.end(), bytes.begin() + 4);
    return bytes;
}

// Any name other than "v2" selects V1, so a new framing needs its own branch here as well as a new
// value in the suite.
emu::Framing framingNamed(const std::string& name) { return name == "v2" ? emu::Framing::V2 : emu::Framing::V1; }

class CheckDocument : public testing::TestWithParam<std::string> {};

TEST_P(CheckDocument, AMarkedSaleEndsDoneWithTheStoragesNumberSignAndChange) {
    CheckOnTheRegister reg(framingNamed(GetParam()));
    const auto r = reg.run(threeItemSale(100));
    ASSERT_EQ(r.linkFailure, "");
    ASSERT_EQ(r.parseCode, 0) << r.parseText;
    // Seven commands are accepted: the opening, the cashier, three items, the marking code of the
    // second and the closing.
    EXPECT_EQ(r.inputCodes, std::vector<std::int32_t>(7, 0)) << (r.inputTexts.empty() ? "" : r.inputTexts.back());
    ASSERT_EQ(r.resultCode, 0);
    const auto json = boost::json::parse(r.record);
    EXPECT_EQ(json.at("status"), "done");
    EXPECT_TRUE(json.at("error").is_null());

    // The values are copied out in a tuple so that no reference into the register's state leaves
    // the callback. The last element tells whether either the books or the storage still holds an
    // open receipt.
    const auto [number, sign, tlv, open] = reg.emulator().model().with([](emu::RegisterState& s) {
        const auto& doc = s.fs.documents.at(s.fs.lastDocumentNumber);
        return std::tuple{doc.number, doc.fiscalSign, doc.tlv, s.books.receipt.has_value() || s.fs.receipt.has_value()};
    });
    const auto& result = json.at("result");
    EXPECT_EQ(result.at("number"), number);
    EXPECT_EQ(result.at("fp"), boost::json::value(orvanta::dapi::fiscalSignText(sign)));
    // 100 paid less 66 due.
    EXPECT_EQ(result.at("change"), 34.0);
    EXPECT_FALSE(open);

    EXPECT_TRUE(holds(tlv, record(1021, {0x88, 0xA2, 0xA0, 0xAD, 0xAE, 0xA2})));
    for (const char* name : {"Milk", "Shoes", "Bread"}) EXPECT_TRUE(holds(tlv, record(1030, Bytes(name, name + std::strlen(name))))) << name;
    EXPECT_TRUE(holds(tlv, record(2000, {1, 2, 3, 4, 5, 6})));
    // Sums are stored in hundredths, low byte first: 10000 is 0x2710, and 6600 on the next line is
    // 0x19C8.
    EXPECT_TRUE(holds(tlv, record(1031, {0x10, 0x27, 0, 0, 0})));  // 100.00 in cash
    EXPECT_TRUE(holds(tlv, record(1020, {0xC8, 0x19, 0, 0, 0})));  // 66.00 due
}

TEST_P(CheckDocument, AnUnderpaidReceiptEndsWithTheRegistersRefusalAndNothingClosed) {
    CheckOnTheRegister reg(framingNamed(GetParam()));
    // Read before the run, to show afterwards that the refused receipt added no document.
    const auto before = reg.emulator().model().with([](emu::RegisterState& s) { return s.fs.lastDocumentNumber; });
    const auto r = reg.run(threeItemSale(60));
    ASSERT_EQ(r.linkFailure, "");
    ASSERT_EQ(r.parseCode, 0) << r.parseText;
    // The first six commands pass, because the register compares payment with the total only at
    // the closing; 60 against 66 makes the seventh fail.
    EXPECT_EQ(r.inputCodes, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 8}));
    // Zero here although the receipt failed: the refusal is told by the record's status and error.
    ASSERT_EQ(r.resultCode, 0);
    const auto json = boost::json::parse(r.record);
    EXPECT_EQ(json.at("status"), "error");
    EXPECT_EQ(json.at("error").at("code"), 8);
    // Only the start is compared, up to the register's error number; the wording after the colon
    // is left open.
    EXPECT_TRUE(std::string(json.at("error").at("description").as_string())
                    .starts_with("Command 0xff45 execution failed with error 69:"))
        << json.at("error");
    EXPECT_TRUE(json.at("result").is_null());
    // The refusal leaves the receipt open in both the books and the storage, with its three items
    // intact, and the last document number has not moved.
    reg.emulator().model().with([before](emu::RegisterState& s) {
        EXPECT_EQ(s.fs.lastDocumentNumber, before);
        ASSERT_TRUE(s.fs.receipt);
        EXPECT_EQ(s.fs.receipt->items.size(), 3U);
        EXPECT_TRUE(s.books.receipt);
    });
}

INSTANTIATE_TEST_SUITE_P(TcpFramings, CheckDocument, testing::Values("v1", "v2"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
