// The fiscal-storage receipt: items, their TLV data, the close with payments, and the
// sequences the storage refuses.
#include <gtest/gtest.h>

#include <functional>

#include "emulator/model/fs_tlv.hpp"
#include "tests/emulator/fs/register_bench.hpp"

namespace emubench {
namespace {

// Builds item and close commands as hex, runs them on a RegisterBench and checks the signed
// receipt through the close answer, the document search and the block-by-block read. A receipt
// needs an open session, is started by its first item and ends with FF 45, so most tests follow
// that path and the refusal table breaks it at one point per case. Opening the session forms
// document 2, which makes the first receipt document 3. COMPUTE, five bytes of FF, sent in place
// of an item's sum leaves the sum to the storage.
constexpr std::uint64_t COMPUTE = 0xFFFFFFFFFFULL;

// Price and sum are in hundredths and the quantity in millionths: 2000000 at 2550 makes 5100. The
// third amount is sent as COMPUTE in every item. The text must already be hex pairs, since it is
// appended to the command as it stands.
std::string item(std::uint8_t op, std::uint64_t quantity, std::uint64_t price, std::uint64_t sum,
                 const std::string& text = "") {
    return "FF 46 " + PW + le(op, 1) + le(quantity, 6) + le(price, 5) + le(sum, 5) + le(COMPUTE, 5) +
           "01 01 04 01 " + text;
}

// The command has sixteen payment sums, cash first and card second, so fourteen zeros follow them.
// Then come one byte of rounding, six zero tax sums, a 01 byte and the text as hex pairs. Leaving
// out a sum would shift each field after it.
std::string close(std::uint64_t cash, std::uint64_t card, std::uint8_t rounding = 0, const std::string& text = "") {
    std::string sums = le(cash, 5) + le(card, 5);
    for (int i = 2; i < 16; ++i) sums += le(0, 5);
    std::string taxes;
    for (int i = 0; i < 6; ++i) taxes += le(0, 5);
    return "FF 45 " + PW + sums + le(rounding, 1) + taxes + "01 " + text;
}

// Every top-level block of the document, read with FF3A and FF3B until the storage has none.
std::vector<Bytes> readBlocks(RegisterBench& fs, std::uint32_t number, std::size_t* announced = nullptr) {
    // FF 3A starts the read and FF 3B continues it, so the two must not be separated by a reset.
    // The announced length is in bytes 5 and 6, low byte first, and is stored only if the answer
    // has its full seven bytes. Fatal assertions cannot be used here because the function returns
    // a value.
    Bytes head = fs.run("FF 3A " + PW + le(number, 4));
    EXPECT_EQ(head.size(), 7u);
    if (announced && head.size() == 7) *announced = head[5] | head[6] << 8;
    std::vector<Bytes> blocks;
    for (int i = 0; i < 100; ++i) {
        Bytes a = fs.run("FF 3B " + PW);
        // 0x08 is the normal end. Another result also stops the loop but is recorded as a failure,
        // and the blocks read so far are still returned.
        if (a[2] != 0) {
            EXPECT_EQ(a[2], 0x08);
            break;
        }
        blocks.emplace_back(a.begin() + 3, a.end());
    }
    return blocks;
}

// The low byte comes first: F4 03 gives 0x03F4, which is 1012.
std::uint16_t tagOf(const Bytes& block) { return static_cast<std::uint16_t>(block[0] | block[1] << 8); }

TEST(FsReceipt, TwoItemsClosedWithTwoPaymentKindsGiveChangeNumberAndSign) {
    RegisterBench fs;
    fs.openSession();
    ASSERT_EQ(fs.result(item(1, 1000000, 10000, COMPUTE, "4D 69 6C 6B")), 0);  // "Milk", sum computed
    ASSERT_EQ(fs.result(item(1, 2000000, 2550, 5100)), 0);
    Bytes closed = fs.run(close(10000, 6000));
    ASSERT_EQ(closed.size(), 3u + 5 + 4 + 4);
    // The data is five bytes of change, the document number and the sign. 10000 + 6000 paid for
    // 10000 + 5100 leaves 900, or 0x0384, sent as 84 03.
    EXPECT_EQ(hexOf(Bytes(closed.begin(), closed.begin() + 12)), "FF 45 00 84 03 00 00 00 03 00 00 00");
    Bytes sign(closed.begin() + 12, closed.end());

    Bytes found = fs.run("FF 0A " + PW + le(3, 4));
    ASSERT_EQ(found.size(), 3u + 15 + 6);
    EXPECT_EQ(found[3], 3);  // receipt
    EXPECT_EQ(found[4], 0);  // no ticket yet
    EXPECT_EQ(hexOf(Bytes(found.begin() + 10, found.begin() + 14)), "03 00 00 00");
    EXPECT_EQ(Bytes(found.begin() + 14, found.begin() + 18), sign);
    // The first byte is the operation type and the other five the total, 15100 or 0x3AFC.
    EXPECT_EQ(hexOf(Bytes(found.begin() + 18, found.end())), "01 FC 3A 00 00 00");  // sale of 151.00

    std::size_t announced = 0;
    auto blocks = readBlocks(fs, 3, &announced);
    std::size_t total = 0;
    std::vector<std::uint16_t> tags;
    for (auto& b : blocks) {
        total += b.size();
        tags.push_back(tagOf(b));
    }
    EXPECT_EQ(total, announced);
    // The order matters as well as the set: each item gives a 1059 block of its own, placed
    // between the receipt's heading tags and its totals.
    EXPECT_EQ(tags, (std::vector<std::uint16_t>{1012, 1040, 1054, 1059, 1059, 1020, 1031, 1081, 1055, 1077}));
    EXPECT_EQ(hexOf(blocks[6]), "07 04 05 00 10 27 00 00 00");  // cash 100.00
    EXPECT_EQ(hexOf(blocks[7]), "39 04 05 00 70 17 00 00 00");  // electronic 60.00
    Bytes name;
    // An item's tags are nested in its block, so the search starts after the four bytes of tag and
    // length. The element found comes back with its own header, 06 04 04 00, ahead of the four
    // letters.
    ASSERT_TRUE(orvanta::emulator::findTlv(Bytes(blocks[3].begin() + 4, blocks[3].end()), 1030, name));
    EXPECT_EQ(hexOf(name), "06 04 04 00 4D 69 6C 6B");
    // Reading on past the end keeps answering that nothing is left.
    EXPECT_EQ(fs.result("FF 3B " + PW), 0x08);
    EXPECT_EQ(hexOf(fs.run("FF 40 " + PW)), "FF 40 00 01 01 00 01 00");
}

TEST(FsReceipt, RoundingLowersTheSumDueAndTheClosingTextIsKept) {
    RegisterBench fs;
    fs.openSession();
    ASSERT_EQ(fs.result(item(1, 1000000, 10050, COMPUTE)), 0);
    // 10050 less a rounding of 50 is 10000, so the cash is exact and the change zero. Without the
    // rounding the same cash would be 50 short.
    Bytes closed = fs.run(close(10000, 0, 50, "4F 4B"));
    EXPECT_EQ(hexOf(Bytes(closed.begin(), closed.begin() + 8)), "FF 45 00 00 00 00 00 00");
    auto doc = fs.state([](RegisterState& s) { return *s.fs.find(3); });
    // The document stores the sum after rounding, not the total of its items.
    EXPECT_EQ(doc.amount, 10000u);
    Bytes text;
    // Only the presence of tag 1192 is checked, not the bytes of the text.
    EXPECT_TRUE(orvanta::emulator::findTlv(doc.tlv, 1192, text));
}

TEST(FsReceipt, DocumentAndOperationTlvLandInTheDocument) {
    RegisterBench fs;
    fs.openSession();
    ASSERT_EQ(fs.result(item(1, 1000000, 100, COMPUTE)), 0);
    ASSERT_EQ(fs.result("FF 4D " + PW + "BE 04 02 00 AA BB"), 0);      // tag 1214 of the item
    ASSERT_EQ(fs.result("FF 0C " + PW + "E4 04 03 00 31 32 33"), 0);   // tag 1252 of the receipt
    ASSERT_EQ(fs.result("FF 0C " + PW), 0);                           // nothing: accepted, nothing kept
    EXPECT_EQ(fs.run("FF 01 " + PW)[5], 1);                           // document data received
    ASSERT_EQ(fs.result(close(100, 0)), 0);
    auto blocks = readBlocks(fs, 3);
    Bytes itemBlock, ours, receiptTag;
    for (auto& b : blocks) {
        if (tagOf(b) == 1059) itemBlock = b;
        if (tagOf(b) == 1252) receiptTag = b;
    }
    EXPECT_EQ(hexOf(receiptTag), "E4 04 03 00 31 32 33");
    ASSERT_FALSE(itemBlock.empty());
    Bytes inner(itemBlock.begin() + 4, itemBlock.end());
    // The operation's tag is looked for in the last six bytes of the item block, so it must follow
    // the tags the storage writes itself.
    EXPECT_EQ(hexOf(Bytes(inner.end() - 6, inner.end())), "BE 04 02 00 AA BB");
}

// A platform register takes a position's tags before the position: they wait for the next
// item, and a closing drops what still waits.
TEST(FsReceipt, OnAPlatformRegisterOperationTlvWaitsForTheNextItem) {
    RegisterBench fs;
    // The flag is added to the others the model already has. Without it the same command before an
    // item is refused with 0x02, as the case OperationTlvWithoutItem shows.
    fs.state([](RegisterState& s) { s.model.flags |= orvanta::emulator::ModelParameters::PLATFORM_FLAG; });
    fs.openSession();
    ASSERT_EQ(fs.result("FF 4D " + PW + "3C 08 01 00 05"), 0);  // tag 2108 before any item
    ASSERT_EQ(fs.result(item(1, 1000000, 100, COMPUTE)), 0);
    ASSERT_EQ(fs.result(item(1, 1000000, 200, COMPUTE)), 0);
    ASSERT_EQ(fs.result("FF 4D " + PW + "3C 08 01 00 07"), 0);  // for a position that never comes
    // The items are copied before the close, while the receipt is still open in the model.
    auto items = fs.state([](RegisterState& s) { return s.fs.receipt->items; });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(hexOf(items[0].operationTlv), "3C 08 01 00 05");
    // The first item used up the waiting tags, so the second must not get them again.
    EXPECT_TRUE(items[1].operationTlv.empty());
    ASSERT_EQ(fs.result(close(300, 0)), 0);
    // The 07 sent after the last item must be gone by now, or it would end up in the first item of
    // the next receipt.
    EXPECT_TRUE(fs.state([](RegisterState& s) { return s.fs.waitingOperationTlv.empty(); }));
}

// The setup brings a new bench to the state under test. The request is a function called after it,
// and the result is the byte the storage must answer with.
struct Refusal {
    std::string name;
    std::function<void(RegisterBench&)> setup;
    std::function<std::string()> request;
    std::uint8_t result;
};

void withSession(RegisterBench& fs) { fs.openSession(); }
// The item totals 10000, and the payment cases below are chosen around that sum. A fatal assertion
// here leaves only this helper, so the calling test would still go on to send its request.
void withReceipt(RegisterBench& fs) {
    fs.openSession();
    ASSERT_EQ(fs.result(item(1, 1000000, 10000, COMPUTE)), 0);
}

class FsReceiptRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(FsReceiptRefusals, AnswerTheStorageResult) {
    RegisterBench fs;
    GetParam().setup(fs);
    EXPECT_EQ(fs.result(GetParam().request()), GetParam().result);
}

// The sums sit one unit off the limit: 5000 + 4999 is 9999 against 10000 due and answers 69, while
// 10001 by card answers 77, as cashless payment may not exceed the total. FF 41 is refused in two
// ways: with 60 once a session is open, and with 0x02 when the opening was begun but not finished.
// Closing without a receipt answers 85, closing the session inside one 74. Results are written
// partly in decimal and partly in hex, so 61 and 0x16 are unrelated.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FsReceiptRefusals,
    testing::Values(
        Refusal{"ItemWithoutSession", [](RegisterBench&) {}, [] { return item(1, 1000000, 1, COMPUTE); }, 61},
        Refusal{"CloseWithoutReceipt", withSession, [] { return close(100, 0); }, 85},
        Refusal{"PaymentShort", withReceipt, [] { return close(5000, 4999); }, 69},
        Refusal{"CashlessOverTotal", withReceipt, [] { return close(0, 10001); }, 77},
        Refusal{"OtherReceiptType", withReceipt, [] { return item(2, 1000000, 1, COMPUTE); }, 73},
        Refusal{"UnknownOperationType", withSession, [] { return item(9, 1000000, 1, COMPUTE); }, 51},
        Refusal{"OperationTlvWithoutItem", withSession, [] { return "FF 4D " + PW + "BE 04 01 00 01"; }, 0x02},
        Refusal{"DocumentTlvWithoutDocument", [](RegisterBench&) {}, [] { return "FF 0C " + PW + "BE 04 01 00 01"; }, 0x02},
        Refusal{"OpenSessionTwice", withSession, [] { return "FF 41 " + PW; }, 60},
        Refusal{"CloseSessionWithoutOne", [](RegisterBench&) {}, [] { return "FF 42 " + PW; }, 61},
        Refusal{"CloseSessionInReceipt", withReceipt, [] { return "FF 42 " + PW; }, 74},
        Refusal{"BeginWhileBuilding",
                [](RegisterBench& fs) { ASSERT_EQ(fs.result("FF 41 " + PW), 0); }, [] { return "FF 41 " + PW; }, 0x02},
        Refusal{"ItemAfterTwentyFourHours",
                [](RegisterBench& fs) {
                    fs.openSession();
                    // The opening time is moved back 25 hours instead of waiting, just past the 24
                    // a session may last.
                    fs.state([](RegisterState& s) { s.fs.sessionOpenedAt -= std::chrono::hours(25); });
                },
                [] { return item(1, 1000000, 1, COMPUTE); }, 0x16},
        Refusal{"ItemAfterFiscalModeClosed",
                [](RegisterBench& fs) {
                    fs.openSession();
                    // The phase changes only after the session is open, because in this phase a
                    // session could no longer be begun.
                    fs.state([](RegisterState& s) { s.fs.phase = orvanta::emulator::FsPhase::PostFiscal; });
                },
                [] { return item(1, 1000000, 1, COMPUTE); }, 0x02},
        Refusal{"DocumentTlvOverTheStorageLimit",
                [](RegisterBench& fs) {
                    withReceipt(fs);
                    // The limit is lowered once the item is in. The block sent next takes 4 + 5 =
                    // 9 bytes, one more than the 8 allowed.
                    fs.state([](RegisterState& s) { s.fs.maxDocumentTlv = 8; });
                },
                [] { return "FF 0C " + PW + "E4 03 05 00 31 32 33 34 35"; }, 0x10}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(FsReceipt, TextsUpTo128BytesAreTakenLongerRefused) {
    RegisterBench fs;
    fs.openSession();
    std::string text128, text129;
    for (int i = 0; i < 128; ++i) text128 += "41 ";
    // The 128-byte text already ends with a space, so one more pair of digits makes it 129 bytes.
    text129 = text128 + "41";
    // The longer text goes first, which also shows that the refused item leaves nothing behind to
    // block the next one.
    EXPECT_EQ(fs.result(item(1, 1000000, 1, COMPUTE, text129)), 51);
    EXPECT_EQ(fs.result(item(1, 1000000, 1, COMPUTE, text128)), 0);
}

TEST(FsReceipt, ReceiptsOfTheRegisterItselfAreSignedToo) {
    RegisterBench fs;
    fs.openSession();
    // The receipt is recorded straight in the model, without storage commands, and must still take
    // the next document number and a sign.
    auto doc = fs.state([](RegisterState& s) { return orvanta::emulator::fsRecordReceipt(s, 2, 4200); });
    EXPECT_EQ(doc.number, 3u);
    Bytes found = fs.run("FF 0A " + PW + le(3, 4));
    // Four bytes in hex with spaces between them are 11 characters; the cut drops the space that
    // le() leaves at the end.
    EXPECT_EQ(hexOf(Bytes(found.begin() + 14, found.begin() + 18)), le(doc.fiscalSign, 4).substr(0, 11));
    // Type 2 and the sum 4200, which is 0x1068.
    EXPECT_EQ(hexOf(Bytes(found.begin() + 18, found.end())), "02 68 10 00 00 00");
    EXPECT_EQ(hexOf(fs.run("FF 40 " + PW)), "FF 40 00 01 01 00 01 00");
}

TEST(FsReceipt, CancelDropsTheOpenReceipt) {
    RegisterBench fs;
    withReceipt(fs);
    EXPECT_EQ(fs.result("FF 08 " + PW), 0);
    // The cash matches the item exactly, so this close would succeed on an open receipt; 85 shows
    // that the cancel removed it.
    EXPECT_EQ(fs.result(close(10000, 0)), 85);
    EXPECT_EQ(fs.run("FF 01 " + PW)[4], 0x00);
}

}  // namespace
}  // namespace emubench
