// The fiscal-storage receipt: items (FF46) with their own TLV data (FF4D), closed with its
// payments (FF45), which signs it and gives back the change.
#include <algorithm>
#include <iterator>
#include <optional>

#include "emulator/model/fs_commands.hpp"
#include "emulator/model/fs_tlv.hpp"

namespace orvanta::emulator {

namespace {

constexpr std::uint64_t COMPUTE = 0xFFFFFFFFFFULL;  // a 5-byte field of FF: the register computes it
constexpr std::size_t ITEM_TEXT_MAX = 128;
constexpr std::size_t CLOSE_TEXT_MAX = 64;

constexpr std::uint16_t TAG_ITEM = 1059;
constexpr std::uint16_t TAG_ITEM_NAME = 1030;
constexpr std::uint16_t TAG_PRICE = 1079;
constexpr std::uint16_t TAG_QUANTITY = 1023;
constexpr std::uint16_t TAG_ITEM_SUM = 1043;
constexpr std::uint16_t TAG_TAX_RATE = 1199;
constexpr std::uint16_t TAG_PAYMENT_METHOD = 1214;
constexpr std::uint16_t TAG_PAYMENT_ITEM = 1212;
constexpr std::uint16_t TAG_MARKING_CODE = 2000;
constexpr std::uint16_t TAG_OPERATION_TYPE = 1054;
constexpr std::uint16_t TAG_TOTAL = 1020;
constexpr std::uint16_t TAG_TAX_SYSTEM = 1055;
constexpr std::uint16_t TAG_DOCUMENT_NUMBER = 1040;
constexpr std::uint16_t TAG_CLOSING_TEXT = 1192;

// Which payment sums of FF45 fall under which tag: cash, then the electronic kinds, then
// prepayment, credit and counter offer.
struct PaymentTag {
    // Both ends are inclusive indexes into the sixteen sums of FF45.
    std::size_t first, last;
    std::uint16_t tag;
};
// The ranges cover indexes 0 to 15 once each, so the tagged sums add up to the whole amount paid.
constexpr PaymentTag PAYMENT_TAGS[] = {{0, 0, 1031}, {1, 12, 1081}, {13, 13, 1215}, {14, 14, 1216}, {15, 15, 1217}};

// receiptKind uses the type less one as an array index, so this range has to hold for a receipt's
// items.
bool validOperation(std::uint8_t type) { return type >= 1 && type <= 4; }

// Reads and checks everything before it touches the storage, so a refused item leaves the receipt,
// the waiting tags and the assigned code in place. The first accepted item opens the receipt if
// 0x8D has not.
std::uint8_t registerItem(CommandCall& c) {
    FsItem item;
    item.operationType = c.args.u8();
    item.quantity = c.args.unsignedOf(6);
    item.price = readAmount(c.args);
    item.sum = readAmount(c.args);
    item.taxValue = readAmount(c.args);
    item.taxRate = c.args.u8();
    item.department = c.args.u8();
    item.paymentMethod = c.args.u8();
    item.paymentItem = c.args.u8();
    item.text = c.args.rest();

    FiscalStorage& fs = c.reg.fs;
    if (fs.phase != FsPhase::Fiscal) return fs_result::BAD_STATE;
    if (!fs.sessionOpen) return result::SHIFT_CLOSED;
    // Exactly 24 hours still passes; the limit is counted from the time fsCompleteOpenSession
    // stored.
    if (registerNow(c.reg) - fs.sessionOpenedAt > std::chrono::hours(24)) return fs_result::SESSION_OVER_24H;
    if (fs.openDocument != FsOpenDocument::None && fs.openDocument != FsOpenDocument::Receipt)
        return fs_result::BAD_STATE;
    if (!validOperation(item.operationType) || item.text.size() > ITEM_TEXT_MAX) return result::BAD_PARAMETERS;
    // A receipt has one operation type, taken from its opening or its first item, and later items
    // must match it.
    if (fs.receipt && fs.receipt->operationType != item.operationType)
        return result::WRONG_RECEIPT_KIND;
    // Quantity is in millionths, so the product is divided by 1000000, with half of that added to
    // round halves up. Price 1999 and quantity 1500000 (1.5) give 2998.5, stored as 2999.
    if (item.sum == COMPUTE) item.sum = (item.price * item.quantity + 500000) / 1000000;
    item.operationTlv = std::move(fs.waitingOperationTlv);
    // A moved-from buffer has no guaranteed content; clearing it keeps these tags from reaching
    // the next item too.
    fs.waitingOperationTlv.clear();
    if (fs.marking.assigned) {
        item.markingCode = fs.marking.assigned->code;
        // Using up the assigned code lets assignCode accept the next one, and keeps the code on a
        // single item.
        fs.marking.assigned.reset();
        fs.marking.realizations++;
    }
    if (!fs.receipt) {
        // A receipt begun by an item has openedByRegister false, so closeReceipt will leave the
        // register's own receipt alone.
        fs.receipt = FsReceipt{item.operationType, {}, false};
        fs.openDocument = FsOpenDocument::Receipt;
    }
    fs.receipt->items.push_back(std::move(item));
    return result::OK;
}

// A platform register takes a position's tags before the position; the others after it.
std::uint8_t writeOperationTlv(CommandCall& c) {
    Bytes tlv = c.args.rest();
    FiscalStorage& fs = c.reg.fs;
    const bool beforeItem = (c.reg.model.flags & ModelParameters::PLATFORM_FLAG) != 0;
    // This also guards the back() below, which needs a receipt with at least one item.
    if (!beforeItem && (!fs.receipt || fs.receipt->items.empty())) return fs_result::BAD_STATE;
    Bytes& target = beforeItem ? fs.waitingOperationTlv : fs.receipt->items.back().operationTlv;
    // The limit applies to the total gathered for one position, since repeated FF4D commands
    // append to the same buffer. Reaching the limit exactly is allowed.
    if (target.size() + tlv.size() > fs.maxDocumentTlv) return fs_result::TLV_TOO_BIG;
    target.insert(target.end(), tlv.begin(), tlv.end());
    return result::OK;
}

std::uint64_t receiptTotal(const FsReceipt& r) {
    std::uint64_t total = 0;
    for (const FsItem& item : r.items) total += item.sum;
    return total;
}

// The item's tags are gathered first and then wrapped in one structured tag, because the wrapper
// needs their total length. The FF4D data is appended as it came, so it must already be in TLV
// form.
Bytes itemTlv(const FsItem& item) {
    Bytes inner;
    putTlv(inner, TAG_ITEM_NAME, item.text);
    putTlvNumber(inner, TAG_PRICE, item.price, 5);
    putTlvNumber(inner, TAG_QUANTITY, item.quantity, 6);
    putTlvNumber(inner, TAG_ITEM_SUM, item.sum, 5);
    putTlvNumber(inner, TAG_TAX_RATE, item.taxRate, 1);
    putTlvNumber(inner, TAG_PAYMENT_METHOD, item.paymentMethod, 1);
    putTlvNumber(inner, TAG_PAYMENT_ITEM, item.paymentItem, 1);
    if (!item.markingCode.empty()) putTlv(inner, TAG_MARKING_CODE, item.markingCode);
    inner.insert(inner.end(), item.operationTlv.begin(), item.operationTlv.end());
    Bytes out;
    putStlv(out, TAG_ITEM, inner);
    return out;
}

// The marked items of a signed receipt go to the marking server as one notification.
void queueNotification(FiscalStorage& fs, const FsDocument& doc, const FsReceipt& receipt) {
    Bytes data;
    putTlvNumber(data, TAG_DOCUMENT_NUMBER, doc.number, 4);
    for (const FsItem& item : receipt.items)
        if (!item.markingCode.empty()) putTlv(data, TAG_MARKING_CODE, item.markingCode);
    // Eight bytes are the document number alone: a two-byte tag, a two-byte length and a four-byte
    // value. No item was marked then, so nothing is queued and no notification number is used up.
    if (data.size() == 8) return;
    fs.notifications.queue.push_back({fs.notifications.nextNumber++, doc.dateTime, std::move(data)});
}

// The register's kind of a receipt of storage operation type 1 to 4 (sale, sale return, buy,
// buy return).
ReceiptKind receiptKind(std::uint8_t operationType) {
    constexpr ReceiptKind kinds[] = {ReceiptKind::Sale, ReceiptKind::SaleReturn, ReceiptKind::Buy,
                                     ReceiptKind::BuyReturn};
    // Type 1 picks the first entry; the type must be 1 to 4 for the index to stay inside the
    // array.
    return kinds[operationType - 1];
}

// The register lists a receipt the storage closed with the others it closed: the register's
// side of it when 0x8D opened it, with the storage's positions as its lines.
ClosedReceipt closedByStorage(std::optional<Receipt> opened, const FsReceipt& receipt, const std::uint64_t (&sums)[16],
                              std::uint64_t due, std::uint64_t paid, const Bytes& text, std::uint32_t number) {
    ClosedReceipt closed;
    // Without a receipt opened by 0x8D the entry starts from a default Receipt and is filled from
    // the storage's data alone.
    if (opened) closed.receipt = std::move(*opened);
    closed.receipt.kind = receiptKind(receipt.operationType);
    for (const FsItem& item : receipt.items) {
        ReceiptLine line;
        line.code = static_cast<std::uint8_t>(0x80 + static_cast<std::uint8_t>(closed.receipt.kind));
        // Turns millionths into thousandths, cutting the rest: 1234567 becomes 1234.
        line.quantity = item.quantity / 1000;
        line.price = item.price;
        line.department = item.department;
        line.text.assign(item.text.begin(), item.text.end());
        line.sum = item.sum;
        // Positions are added after any lines the opened receipt already had, while the total
        // below is replaced, not added to.
        closed.receipt.lines.push_back(std::move(line));
    }
    closed.receipt.total = due;
    std::copy(std::begin(sums), std::end(sums), closed.payments.begin());
    closed.total = due;
    // Cannot wrap, because closeReceipt has already refused a paid sum below the amount due.
    closed.change = paid - due;
    closed.text.assign(text.begin(), text.end());
    closed.documentNumber = number;
    return closed;
}

// Works in two halves: up to the payment checks nothing is changed, so the receipt stays open
// after a refusal and can be closed again with other sums. From the move of the receipt on,
// nothing is refused.
std::uint8_t closeReceipt(CommandCall& c) {
    std::uint64_t sums[16];
    for (auto& s : sums) s = readAmount(c.args);
    std::uint8_t rounding = c.args.u8();
    // These six amounts are not used, but they have to be read to reach the tax system byte.
    for (int i = 0; i < 6; ++i) readAmount(c.args);
    std::uint8_t taxSystem = c.args.u8();
    Bytes text = c.args.rest();

    FiscalStorage& fs = c.reg.fs;
    if (!fs.receipt) return result::RECEIPT_CLOSED;
    if (text.size() > CLOSE_TEXT_MAX) return result::BAD_PARAMETERS;
    std::uint64_t total = receiptTotal(*fs.receipt);
    // A rounding above the total would make the unsigned subtraction below wrap to a huge amount.
    if (rounding > total) return result::BAD_PARAMETERS;
    std::uint64_t due = total - rounding;
    std::uint64_t paid = 0, cashless = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        paid += sums[i];
        // Index 0 is cash; the other fifteen sums count as cashless.
        if (i > 0) cashless += sums[i];
    }
    if (paid < due) return result::PAYMENTS_TOO_SMALL;
    // Keeping cashless within the amount due means the change comes out of cash. Due 1000 with
    // cash 500 and cashless 700 passes with change 200; cashless 1100 is refused.
    if (cashless > due) return result::CASHLESS_TOO_BIG;

    // The receipt is moved to a local because its items are still needed after the storage's slot
    // is emptied. Moving leaves the optional engaged, so the reset is what really closes it; the
    // same goes for the register's receipt below.
    FsReceipt receipt = std::move(*fs.receipt);
    fs.receipt.reset();
    // Tags sent for a position that never came go with the receipt.
    fs.waitingOperationTlv.clear();
    // A receipt the register's 0x8D opened ends here whole, its mode included.
    std::optional<Receipt> opened;
    if (receipt.openedByRegister) {
        opened = std::move(c.reg.books.receipt);
        c.reg.books.receipt.reset();
        syncMode(c.reg);
    }
    FsDocument doc;
    doc.type = receipt.documentType();
    doc.operationType = receipt.operationType;
    doc.amount = due;
    putTlvNumber(doc.tlv, TAG_OPERATION_TYPE, receipt.operationType, 1);
    for (const FsItem& item : receipt.items) {
        Bytes b = itemTlv(item);
        doc.tlv.insert(doc.tlv.end(), b.begin(), b.end());
    }
    putTlvNumber(doc.tlv, TAG_TOTAL, due, 5);
    for (const PaymentTag& p : PAYMENT_TAGS) {
        std::uint64_t sum = 0;
        for (std::size_t i = p.first; i <= p.last; ++i) sum += sums[i];
        // Kinds that were not used get no tag. Sums of 300 at index 1 and 200 at index 2 share one
        // tag 1081 of 500.
        if (sum) putTlvNumber(doc.tlv, p.tag, sum, 5);
    }
    putTlvNumber(doc.tlv, TAG_TAX_SYSTEM, taxSystem, 1);
    if (!text.empty()) putTlv(doc.tlv, TAG_CLOSING_TEXT, text);
    // Refers to the document inside the storage's map, so its number, date and sign are those just
    // given. The notification and the closed-receipt entry need them and must come after this.
    const FsDocument& issued = issueDocument(c.reg, std::move(doc));
    fs.receiptNumber++;
    // The count covers the open receipt, so it starts again from zero for the next one.
    fs.marking.realizations = 0;
    queueNotification(fs, issued, receipt);
    c.reg.books.closedReceipts.push_back(
        closedByStorage(std::move(opened), receipt, sums, due, paid, text, issued.number));
    c.answer.unsignedOf(paid - due, 5).u32(issued.number).u32(issued.fiscalSign);
    return result::OK;
}

}  // namespace

// Measures what has been gathered so far by encoding each item afresh. Tags added at closing, such
// as the total and payments, and FF4D data still waiting for its item are not counted.
std::size_t openReceiptTlvSize(const FiscalStorage& fs) {
    std::size_t size = fs.documentTlv.size();
    if (fs.receipt)
        for (const FsItem& item : fs.receipt->items) size += itemTlv(item).size();
    return size;
}

void addFsReceiptCommands(CommandTable& table) {
    addFs(table, 0xFF45, "FS close receipt", closeReceipt);
    addFs(table, 0xFF46, "FS item", registerItem);
    addFs(table, 0xFF4D, "FS operation TLV", writeOperationTlv);
}

}  // namespace orvanta::emulator
