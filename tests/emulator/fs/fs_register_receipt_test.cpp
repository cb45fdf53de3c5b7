// A receipt opened with the register's 0x8D is one receipt with the storage's: its TLV data
// and items belong to it and any of its closings ends both; a marking code never checked binds
// to the item just registered.
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/model/fs_tlv.hpp"
#include "tests/emulator/fs/register_bench.hpp"

namespace emubench {
namespace {

// Five bytes of FF once le() has written it into a five-byte amount field, the largest value such
// a field can hold.
constexpr std::uint64_t COMPUTE = 0xFFFFFFFFFFULL;
const std::string CASHIER_TLV = "FD 03 03 00 41 6E 6E";  // tag 1021, "Ann"
const std::string CODE = "01 02 03";

// Both the price of 1000 and the closing sum of 1000 in these tests go with one item, so a change
// to the amounts here must be matched in the fsClose calls.
std::string fsItem(std::uint8_t op) {
    return "FF 46 " + PW + le(op, 1) + le(1000000, 6) + le(1000, 5) + le(COMPUTE, 5) + le(COMPUTE, 5) + "01 01 04 01 41";
}
// The request carries sixteen five-byte sums, of which cash is the first, hence the loop from 1. A
// 00 byte, six more five-byte sums and a final 01 follow, making 112 bytes after the password.
std::string fsClose(std::uint64_t cash) {
    std::string request = "FF 45 " + PW + le(cash, 5);
    for (int i = 1; i < 16; ++i) request += le(0, 5);
    request += "00 ";
    for (int i = 0; i < 6; ++i) request += le(0, 5);
    return request + "01";
}
// The 03 is fixed and equals the byte count of CODE, so a code of another length needs this byte
// changed too.
std::string mark(const std::string& code) { return "FF 67 " + PW + "03 " + code; }

// A plain byte search that does not parse the TLV structure: the part may match at any offset,
// even across two fields. Pass tag, length and value together to keep a chance match unlikely.
bool holds(const Bytes& tlv, const std::string& part) {
    const Bytes bytes = hex(part);
    return std::search(tlv.begin(), tlv.end(), bytes.begin(), bytes.end()) != tlv.end();
}

class RegisterReceipt : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without the
    // E0 command having succeeded.
    void SetUp() override { ASSERT_EQ(bench.result("E0 " + PW), 0); }

    std::uint8_t mode() {
        return bench.state([](RegisterState& s) { return s.status.mode; });
    }
    std::uint32_t lastDocument() {
        return bench.state([](RegisterState& s) { return s.fs.lastDocumentNumber; });
    }
    // The lambda returns a copy, so the bytes stay valid after state() returns. at() throws when
    // no document is stored under the last number.
    Bytes lastDocumentTlv() {
        return bench.state([](RegisterState& s) { return s.fs.documents.at(s.fs.lastDocumentNumber).tlv; });
    }
    // Looks at the register's books and at the storage, so a false answer proves that neither side
    // still holds a receipt.
    bool anyReceiptOpen() {
        return bench.state([](RegisterState& s) { return s.books.receipt.has_value() || s.fs.receipt.has_value(); });
    }

    RegisterBench bench;
};

TEST_F(RegisterReceipt, TheStoragesClosingEndsItWholeWithTheDataWrittenBeforeItsFirstItem) {
    ASSERT_EQ(bench.result("8D " + PW + "02"), 0);  // a sale return
    EXPECT_EQ(mode(), 0x28);
    EXPECT_EQ(bench.result("FF 0C " + PW + CASHIER_TLV), 0);
    // The refusal must leave the receipt open, since the matching item on the next line goes into
    // the same one.
    EXPECT_EQ(bench.result(fsItem(1)), 73);  // a sale in a sale return
    EXPECT_EQ(bench.result(fsItem(2)), 0);
    EXPECT_EQ(bench.result(mark(CODE)), 0);
    EXPECT_EQ(bench.result(fsClose(1000)), 0);
    EXPECT_FALSE(anyReceiptOpen());
    EXPECT_EQ(mode(), 2);
    const Bytes tlv = lastDocumentTlv();
    EXPECT_TRUE(holds(tlv, CASHIER_TLV));
    // D0 07 is tag 0x07D0 = 2000 and 03 00 is the length, both little-endian, followed by the
    // three bytes of the code.
    EXPECT_TRUE(holds(tlv, "D0 07 03 00 " + CODE));
}

TEST_F(RegisterReceipt, TheRegistersClosingSignsTheStoragesSide) {
    const auto before = lastDocument();
    ASSERT_EQ(bench.result("8D " + PW + "00"), 0);
    EXPECT_EQ(bench.result("FF 0C " + PW + CASHIER_TLV), 0);
    ASSERT_EQ(bench.result("80 " + PW + le(1000, 5) + le(1000, 5) + "01 00 00 00 00 41"), 0);
    std::string close = "85 " + PW + le(1000, 5) + le(0, 5) + le(0, 5) + le(0, 5) + "00 00 00 00 00 00";
    ASSERT_EQ(bench.result(close), 0);
    EXPECT_FALSE(anyReceiptOpen());
    // Exactly one more document: the register's closing must not leave the storage without a
    // receipt, nor write it twice.
    EXPECT_EQ(lastDocument(), before + 1);
    EXPECT_TRUE(holds(lastDocumentTlv(), CASHIER_TLV));
}

TEST_F(RegisterReceipt, CancellingEndsBothSides) {
    ASSERT_EQ(bench.result("8D " + PW + "00"), 0);
    ASSERT_EQ(bench.result(fsItem(1)), 0);
    ASSERT_EQ(bench.result("88 " + PW), 0);
    EXPECT_FALSE(anyReceiptOpen());
    EXPECT_EQ(bench.result("FF 0C " + PW + CASHIER_TLV), 0x02);  // no document to write to
}

TEST_F(RegisterReceipt, AnUncheckedCodeNeedsAnItemWithoutOne) {
    EXPECT_EQ(bench.result(mark(CODE)), 0xAE);  // no item yet
    // No 8D was sent in this test, so the item has to be accepted without a receipt being opened
    // first.
    ASSERT_EQ(bench.result(fsItem(1)), 0);
    EXPECT_EQ(bench.run(mark(CODE)), hex("FF 67 00 44 4D 00"));
    EXPECT_EQ(bench.result(mark(CODE)), 0xAE);  // that item has its code
}

}  // namespace
}  // namespace emubench
