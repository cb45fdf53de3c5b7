// The driver's command facade against the emulated fiscal storage over the packet framing on
// TCP: a session, a receipt of two items with a marked one, paid two ways, and the document
// read back by number down to its last TLV block.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_options.hpp"
#include "emulator/emulator.hpp"
#include "tools/io/io_layer.hpp"

namespace {

namespace emu = orvanta::emulator;
using Bytes = std::vector<std::uint8_t>;

// Runs the driver facade against an emulator listening on TCP, so each call passes through the
// protocol layer, the framing and the emulated storage and comes back as a typed result. The
// fixture starts the emulator and connects a NativeFiscalPrinter to it for each test. The long
// test follows the order a sale needs: open the session, check, accept and bind the mark, register
// items, close, then read the document back. The other sends calls out of that order and expects
// the storage's refusal in the result field. Amounts are in hundredths and quantities in
// millionths, packed into five and six wire bytes.
orvanta::Amount5 amount(std::uint64_t v) { return orvanta::toWireNumber<5>(v); }
orvanta::Number6 quantity(std::uint64_t millionths) { return orvanta::toWireNumber<6>(millionths); }
std::uint64_t valueOf(const orvanta::Amount5& a) { return orvanta::fromWireNumber(a); }

// The tag is the first two bytes of a block, low byte first, so the block must hold at least two.
std::uint16_t tagOf(const Bytes& block) { return static_cast<std::uint16_t>(block[0] | block[1] << 8); }

bool contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class FsThroughTheFacade : public testing::Test {
protected:
    // The order is fixed: the framing goes into the settings before the emulator is built from
    // them, and the address to connect to is known only after listenTcp returns. The timeout is
    // joined with an ampersand because the address already carries parameters.
    FsThroughTheFacade() {
        emu::EmulatorSettings settings;
        settings.framing = emu::Framing::V2;
        emulator_ = std::make_unique<emu::Emulator>(settings);
        std::string uri = emulator_->listenTcp().uri + "&timeout=2000";
        printer_ = std::make_unique<orvanta::NativeFiscalPrinter>(
            orvanta::getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri)), true);
    }

    // Members are destroyed in reverse order, so the printer goes first, while the emulator it
    // talks to still exists. Swapping the two declarations would turn that round.
    std::unique_ptr<emu::Emulator> emulator_;
    std::unique_ptr<orvanta::NativeFiscalPrinter> printer_;
};

const std::string CODE = "0104600439931256214gXJ5.T123456";

TEST_F(FsThroughTheFacade, ReceiptWithAMarkedItemIsSignedAndReadBack) {
    orvanta::NativeFiscalPrinter& p = *printer_;
    ASSERT_EQ(p.startOpenSession().result, 0);
    ASSERT_EQ(p.openSession().result, 0);
    auto session = p.getSessionParametrs();
    EXPECT_EQ(session.sessionState, 1);
    EXPECT_EQ(session.sessionNumber, 1);

    // The code is checked (the server says it is fine), accepted and bound to the first item.
    auto check = p.checkMarkingItem(1, 0, Bytes(CODE.begin(), CODE.end()), {});
    ASSERT_EQ(check.result, 0);
    EXPECT_EQ(check.check.localResult, 0x0F);
    EXPECT_EQ(check.check.serverErrorCode, 0);
    EXPECT_EQ(check.check.serverCheckingStatus, 0x0F);
    // One TLV element: tag 0x083A, which is 2106, length 1 and the value 0x0F, the same as the
    // checking status above.
    EXPECT_EQ(check.check.tlv, (Bytes{0x3A, 0x08, 0x01, 0x00, 0x0F}));
    EXPECT_EQ(p.acceptOrDeclineMarkingCode(1).status, 1);
    // The binding comes before the item, so the mark waits in the storage and is taken by the next
    // operateV2. That is why the code is later looked for in the first item and must be absent
    // from the second.
    auto bound = p.assignMark(CODE, 1);
    ASSERT_EQ(bound.result, 0);
    EXPECT_TRUE(bound.hasCheckResult);
    EXPECT_EQ(bound.check.serverErrorCode, 0);

    // One unit at 100.00. The name is UTF-8 in this source but is expected in Windows-1251 inside
    // the document, so the text is converted on the way.
    ASSERT_EQ(p.operateV2(1, quantity(1000000), amount(10000), amount(10000), amount(0xFFFFFFFFFFULL), 1, 1, 4, 1,
                          "Молоко")
                  .result,
              0);
    ASSERT_EQ(p.operateV2(1, quantity(2000000), amount(2550), amount(5100), amount(0xFFFFFFFFFFULL), 1, 1, 4, 1,
                          "Хлеб")
                  .result,
              0);
    EXPECT_EQ(p.getMarkingCheckState().realizations, 1);
    // TLV blocks of 0 and 255 bytes go into the receipt.
    EXPECT_EQ(p.fsDocTLVWrite({}).result, 0);
    // Tag 0x04E4 is 1252 and the length field says 251; with the four header bytes the block is
    // 255 bytes long.
    Bytes big{0xE4, 0x04, 251, 0x00};
    big.resize(255, 0x31);
    EXPECT_EQ(p.fsDocTLVWrite(big).result, 0);

    // The sale is 10000 + 5100 = 15100 and 16000 is paid, the first sum in cash, so the change is
    // 900. The other fourteen sums stay zero.
    std::array<orvanta::Amount5, 16> sums{};
    sums[0] = amount(10000);
    sums[1] = amount(6000);
    auto closed = p.closeFsCheckEx(sums, 0, {}, 1, "");
    ASSERT_EQ(closed.result, 0);
    EXPECT_EQ(valueOf(closed.change), 900u);
    EXPECT_EQ(closed.documentNumber, 3u);
    EXPECT_NE(closed.fiscalSign, 0u);

    auto found = p.findFiscalDocOnNumber(closed.documentNumber);
    ASSERT_EQ(found.result, 0);
    EXPECT_EQ(found.documentType, 3);
    EXPECT_EQ(found.documentNumber, closed.documentNumber);
    EXPECT_EQ(found.fiscalSign, closed.fiscalSign);
    EXPECT_EQ(found.operationType, 1);
    EXPECT_EQ(valueOf(found.amount), 15100u);

    auto head = p.fsDocTLVRequest(closed.documentNumber);
    ASSERT_EQ(head.result, 0);
    EXPECT_EQ(head.documentType, 3);
    std::vector<Bytes> blocks;
    std::size_t total = 0;
    // Reading ends on result 8; the bound of 100 only keeps the test from hanging should that
    // result not come.
    for (int i = 0; i < 100; ++i) {
        auto block = p.fsDocTLVRead();
        if (block.result != 0) {
            EXPECT_EQ(block.result, 8);  // nothing left
            break;
        }
        total += block.tlv.size();
        blocks.push_back(block.tlv);
    }
    // The announced length counts whole blocks, tag and length bytes included.
    EXPECT_EQ(total, head.dataLength);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(tagOf(blocks.front()), 1012);
    EXPECT_EQ(tagOf(blocks.back()), 1077);
    std::vector<Bytes> items;
    for (auto& b : blocks)
        if (tagOf(b) == 1059) items.push_back(b);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(contains(items[0], Bytes(CODE.begin(), CODE.end())));
    EXPECT_FALSE(contains(items[1], Bytes(CODE.begin(), CODE.end())));
    EXPECT_TRUE(contains(items[0], Bytes{0xCC, 0xEE, 0xEB, 0xEE, 0xEA, 0xEE}));  // "Молоко" in Windows-1251
    // The large block must come back byte for byte as a block of its own, not split or nested.
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), big), blocks.end());

    // The sold marked item waits for the marking server.
    auto notes = p.getMarkingItemsNotificationsExchangeState();
    EXPECT_EQ(notes.notificationCount, 1);
}

TEST_F(FsThroughTheFacade, RefusalsComeBackAsTheirResults) {
    orvanta::NativeFiscalPrinter& p = *printer_;
    // No session has been opened in this test, so both the item and the binding answer 61.
    EXPECT_EQ(p.operateV2(1, quantity(1000000), amount(100), amount(100), amount(0), 1, 1, 4, 1, "x").result, 61);
    EXPECT_EQ(p.assignMark(CODE, 0).result, 61);
    EXPECT_EQ(p.acceptOrDeclineMarkingCode(1).result, 0xA1);
    // Reading blocks without first requesting a document answers 2, while asking for a document
    // that does not exist answers 8.
    EXPECT_EQ(p.fsDocTLVRead().result, 2);
    EXPECT_EQ(p.findFiscalDocOnNumber(99).result, 8);
    // The server's answer is changed in the running emulator's model. The check still succeeds as
    // a command: the server's error arrives inside the check data, and no TLV comes with it.
    emulator_->model().with([](emu::RegisterState& s) { s.fs.marking.serverAnswer = emu::MarkingServerAnswer::Code20; });
    auto check = p.checkMarkingItem(1, 0, Bytes(CODE.begin(), CODE.end()), {});
    ASSERT_EQ(check.result, 0);
    EXPECT_EQ(check.check.serverErrorCode, 0x20);
    EXPECT_EQ(check.check.serverCheckingStatus, 0x0F);
    EXPECT_TRUE(check.check.tlv.empty());
}

}  // namespace
