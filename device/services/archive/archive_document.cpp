/*
 * Puts operator tickets onto single documents and turns a list of documents into one binary image.
 * The ticket step grows a document's bytes and length together but not its parsed tags, and the
 * filter searches the parsed tags, so a tag that came only with the ticket selects nothing. The
 * image writer picks and measures the documents before it empties the output, so a list it refuses
 * leaves the caller's buffer as it was.
 */
#include "device/services/archive/archive_document.hpp"

#include <string>

#include <boost/crc.hpp>
#include <fmt/format.h>

#include "device/protocol/device_dates.hpp"
#include "device/protocol/exceptions.hpp"
#include "device/services/archive/archive_log.hpp"

namespace orvanta {

namespace {

constexpr std::uint16_t kTicketStlv = 107;
constexpr std::uint16_t kTicketTime = 1012;
constexpr std::uint16_t kOperatorSign = 1078;
constexpr std::uint16_t kOperatorInn = 1017;
constexpr char kMagic[] = {'C', 'R', 'P', 'T'};

const tlv::AbstractTLV* topLevel(const tlv::TlvList& list, std::uint16_t tag) {
    for (const auto& item : list)
        if (item->tag() == tag) return item.get();
    return nullptr;
}

// Low byte first: 0x1234 goes out as 34 12.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x00010002 goes out as 02 00 01 00.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU16(out, static_cast<std::uint16_t>(value));
    putU16(out, static_cast<std::uint16_t>(value >> 16));
}

// A record's length field is the number of bytes it carries, whatever the document says.
std::uint16_t recordLength(const ArchiveDocument& doc, std::size_t index) {
    // Checked before the narrowing: 65536 bytes would otherwise be recorded as length 0 with all
    // the bytes still following, and a reader would lose its place.
    if (doc.bytes.size() > kMaxArchiveDocumentBytes)
        throw OutOfRangeException(fmt::format("archive document {} has {} bytes, more than a record holds",
                                              index, doc.bytes.size()));
    return static_cast<std::uint16_t>(doc.bytes.size());
}

}  // namespace

bool containsTag(const tlv::TlvList& list, std::uint16_t tag) {
    for (const auto& item : list) {
        if (item->tag() == tag) return true;
        // Only an STLV has children to descend into; the search goes depth first and stops at the
        // first match.
        if (const auto* stlv = dynamic_cast<const tlv::Stlv*>(item.get()); stlv && containsTag(stlv->children(), tag))
            return true;
    }
    return false;
}

void addFDOTicketToDoc(ArchiveDocument& doc) {
    auto& log = archive_log::logger("addFDOTicketToDoc");
    log.trace("addFDOTicketToDoc");
    // An empty parsed list counts as not parsed. Nothing here looks for an earlier ticket, so a
    // second call would append another 107.
    if (!doc.ticket || doc.ticket->result != 0 || doc.tlvs->empty()) return;
    log.debug("adding operator approve stlv tag 107");
    tlv::Stlv approval(kTicketStlv);
    approval.add(std::make_unique<tlv::UnixTimeTLV>(kTicketTime, fsDateTimeToTime(doc.ticket->dateTime)));
    approval.add(std::make_unique<tlv::ByteArrayTLV>(
        kOperatorSign, tlv::Bytes(doc.ticket->ofdFiscalSign.begin(), doc.ticket->ofdFiscalSign.end())));
    if (const auto* inn = topLevel(*doc.tlvs, kOperatorInn)) {
        const auto value = inn->valueBytes();
        approval.add(std::make_unique<tlv::StringTLV>(kOperatorInn, std::string(value.begin(), value.end())));
    }
    const auto wire = tlv::toBytes(approval);
    // A document of 65500 bytes can take a ticket of 35 bytes but not of 36. The test comes before
    // the insert, which also keeps the cast to 16 bits below lossless.
    if (doc.bytes.size() + wire.size() > kMaxArchiveDocumentBytes)
        throw OutOfRangeException(fmt::format("document of {} bytes can't take the operator ticket of {} bytes: "
                                              "a document holds at most 65535",
                                              doc.bytes.size(), wire.size()));
    doc.bytes.insert(doc.bytes.end(), wire.begin(), wire.end());
    doc.length = static_cast<std::uint16_t>(doc.bytes.size());
}

void writeArchiveImage(std::vector<std::uint8_t>& out, const ArchiveOptions& options, const ArchiveList& list) {
    auto& log = archive_log::logger("createBinaryArchive");
    if (list.empty()) {
        log.error("empty docs archive nothing to save");
        throw BadCommandResultException(kResultOutOfRange);
    }
    // Pointers into the list spare copying the documents. The empty check above makes both front()
    // and begin() + 1 valid.
    std::vector<const ArchiveDocument*> selected{&list.front()};
    for (auto doc = list.begin() + 1; doc != list.end(); ++doc)
        if (options.tagFilter == 0 || containsTag(*doc->tlvs, options.tagFilter)) selected.push_back(&*doc);
    std::vector<std::uint16_t> lengths;
    lengths.reserve(selected.size());
    // Two documents of 10 and 20 bytes with a CRC give 4 + 4 + 8 + 4 = 20 here, and the loop adds
    // 14 and 24 for 58 in all.
    std::size_t size = sizeof kMagic + 4 + 4 * selected.size() + (options.crc ? 4 : 0);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        lengths.push_back(recordLength(*selected[i], i));
        size += 4 + lengths.back();
    }

    out.clear();
    out.reserve(size);
    log.debug("writing header");
    out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
    // The count the line shows is the whole list's, as it always has been; the file holds the
    // selected documents' count.
    log.debug("writing document number: {}", list.size());
    putU32(out, static_cast<std::uint32_t>(selected.size()));
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        log.debug("writing doc {} index: {}", i, offset);
        putU32(out, offset);
        // The 4 is the record's type and length. After a first document of 10 bytes the second
        // offset is 14.
        offset += 4u + lengths[i];
    }
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const ArchiveDocument& doc = *selected[i];
        log.debug("writing doc {} data", i);
        log.debug("writing doc {} type", i, doc.type);
        putU16(out, doc.type);
        log.debug("writing doc {} len", i, lengths[i]);
        putU16(out, lengths[i]);
        log.debug("writing doc {} TLV of size {}", i, doc.bytes.size());
        out.insert(out.end(), doc.bytes.begin(), doc.bytes.end());
    }
    // Must stay last: the sum runs over all of `out`, which holds exactly the image so far because
    // it was emptied first.
    if (options.crc) {
        boost::crc_32_type crc;
        crc.process_bytes(out.data(), out.size());
        putU32(out, crc.checksum());
    }
}

}  // namespace orvanta
