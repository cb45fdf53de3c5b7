// The archive services of the device object: reading documents out of the fiscal storage
// (0xFF3A, then 0xFF3B block by block, and the ticket 0xFF3C), the registration document
// (0xFF03 for the number of registrations, 0xFF0E for the whole document) and the list they
// go into.
#include <utility>

#include <fmt/format.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/archive/archive_log.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"

namespace orvanta {

namespace {

constexpr std::uint16_t kWholeDocument = 0xFFFF;
constexpr std::uint16_t kDocumentNumberTag = 1040;
constexpr std::uint8_t kRegistrationType = 1;
// The low half of the long state's mode byte while the storage has data to hand out.
constexpr std::uint8_t kDataOutputMode = 1;

bool dataOutputPending(ZelmorFiscalPrinter& device) {
    return (device.nativePrinter()->readLongStatus().mode & 0x0F) == kDataOutputMode;
}

// Reads 0xFF3B blocks until the storage refuses or hands out an empty one (a register that
// answers 0 with no bytes must not keep us here), appending them to `into` when given. A
// storage that hands out more than any document holds is not followed any further.
void readRemainingBlocks(ZelmorFiscalPrinter& device, std::vector<std::uint8_t>* into) {
    std::size_t total = 0;
    for (;;) {
        const auto block = device.nativePrinter()->fsDocTLVRead();
        if (block.result != 0 || block.tlv.empty()) return;
        total += block.tlv.size();
        if (total > kMaxArchiveDocumentBytes)
            throw OutOfRangeException(fmt::format("the fiscal storage hands out more than {} bytes for one document",
                                                  kMaxArchiveDocumentBytes));
        if (into) into->insert(into->end(), block.tlv.begin(), block.tlv.end());
    }
}

tlv::TlvList parsed(const std::vector<std::uint8_t>& bytes) {
    return tlv::parseTLV(bytes.data(), bytes.size(), 1, tlv::getTagInfo);
}

// The fiscal document number of the registration document, 0 when it carries none as a
// 32-bit number at its top level.
std::uint32_t documentNumberOf(const ArchiveDocument& doc) {
    for (const auto& item : *doc.tlvs) {
        if (item->tag() != kDocumentNumberTag) continue;
        const auto* number = dynamic_cast<const tlv::UintTLV<std::uint32_t, 0>*>(item.get());
        return number ? number->value() : 0;
    }
    return 0;
}

}  // namespace

ArchiveList ZelmorFiscalPrinter::beginReadArchive() {
    ArchiveDocument doc;
    doc.type = kRegistrationType;
    {
        const auto lock = nativePrinter()->getProtocol()->lock();
        documentTransfer_.reset();
        const auto duration = nativePrinter()->getFsDuration();
        throwIfFailed(duration);
        const auto first = nativePrinter()->fsGetRegTag(duration.registrationsMade, kWholeDocument);
        throwIfFailed(first);
        doc.bytes = first.tlv;
        if (dataOutputPending(*this)) readRemainingBlocks(*this, &doc.bytes);
    }
    if (doc.bytes.size() > kMaxArchiveDocumentBytes)
        throw OutOfRangeException(fmt::format("registration document of {} bytes", doc.bytes.size()));
    doc.length = static_cast<std::uint16_t>(doc.bytes.size());
    *doc.tlvs = parsed(doc.bytes);
    ArchiveList list;
    list.push_back(std::move(doc));
    return list;
}

ArchiveDocument ZelmorFiscalPrinter::readDocument(std::uint32_t number, bool withTicket) {
    ArchiveDocument doc;
    const auto lock = nativePrinter()->getProtocol()->lock();
    documentTransfer_.reset();
    // A transfer left half-read (by another caller or a failed read) comes first.
    if (dataOutputPending(*this)) readRemainingBlocks(*this, nullptr);
    const auto head = nativePrinter()->fsDocTLVRequest(number);
    throwIfFailed(head);
    doc.type = static_cast<std::uint8_t>(head.documentType);
    DocumentTransfer transfer(number, head.dataLength);
    for (;;) {
        const auto block = nativePrinter()->fsDocTLVRead();
        if (!transfer.takes(block)) break;
        doc.bytes.insert(doc.bytes.end(), block.tlv.begin(), block.tlv.end());
    }
    doc.length = static_cast<std::uint16_t>(doc.bytes.size());
    if (withTicket) {
        // A document the operator has not confirmed yet is archived without its ticket.
        if (auto ticket = nativePrinter()->fsTicketRequest(number); ticket.result == 0) doc.ticket = std::move(ticket);
    }
    return doc;
}

void ZelmorFiscalPrinter::addDocToArchive(std::uint32_t number, ArchiveList& list) {
    auto& log = archive_log::logger("addDocToArchive");
    if (number == documentNumberOf(list.at(0))) {
        log.warn("requested document {}, skip this doc because registration document is always the first one in "
                 "format",
                 number);
        return;
    }
    ArchiveDocument doc = readDocument(number, true);
    *doc.tlvs = parsed(doc.bytes);
    addFDOTicketToDoc(doc);
    list.push_back(std::move(doc));
}

std::unique_ptr<tlv::Stlv> ZelmorFiscalPrinter::readDocumentTLV(std::uint32_t number) {
    const ArchiveDocument doc = readDocument(number, false);
    auto document = std::make_unique<tlv::Stlv>(doc.type);
    for (auto& item : parsed(doc.bytes)) document->add(std::move(item));
    return document;
}

FsDocTLVRequestCommand::Fields ZelmorFiscalPrinter::requestDocumentTLV(std::uint32_t number) {
    const auto lock = nativePrinter()->getProtocol()->lock();
    documentTransfer_.reset();
    auto head = nativePrinter()->fsDocTLVRequest(number);
    if (head.result == 0) documentTransfer_.emplace(number, head.dataLength);
    return head;
}

FsDocTLVReadCommandFields ZelmorFiscalPrinter::readDocumentTLVBlock() {
    const auto lock = nativePrinter()->getProtocol()->lock();
    auto block = nativePrinter()->fsDocTLVRead();
    // Taken out while the block is judged: a refusal (the caller judges it as any other
    // refused command), the document's end or its failure ends the transfer; only a block
    // with more to come puts it back.
    auto transfer = std::exchange(documentTransfer_, std::nullopt);
    if (transfer && block.result == 0 && transfer->takes(block)) documentTransfer_ = std::move(transfer);
    return block;
}

FsDocTLVReadCommandFields ZelmorFiscalPrinter::requestRegistrationTLV(std::uint8_t registration, std::uint16_t tag) {
    const auto lock = nativePrinter()->getProtocol()->lock();
    documentTransfer_.reset();
    return nativePrinter()->fsGetRegTag(registration, tag);
}

void ZelmorFiscalPrinter::createBinaryArchive(std::vector<std::uint8_t>& out, const ArchiveOptions& options,
                                              const ArchiveList& list) {
    writeArchiveImage(out, options, list);
}

}  // namespace orvanta
