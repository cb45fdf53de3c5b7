#pragma once
// Fiscal documents as the archive keeps them, and the "CRPT" file they are written to.
//
// The file: "CRPT", the number N of documents, N offsets (u32, counted from the end of the
// offset table), then per document its type (u16), its length L (u16) and its L bytes of TLV
// data; with the CRC option, the CRC-32 of everything before it. All numbers little-endian.
// A document with the operator's ticket ends in STLV 107, a tag the tag table does not hold:
// whoever parses the records must know it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "device/protocol/answers/command_fields.hpp"
#include "device/services/tlv/tlv_values.hpp"

namespace orvanta {

// No document has more bytes than its record's 16-bit length counts.
inline constexpr std::size_t kMaxArchiveDocumentBytes = 0xFFFF;

struct ArchiveDocument {
    std::uint8_t type = 0;  // the registration document has 1
    // The number of bytes in `bytes`: the file's record carries exactly these.
    std::uint16_t length = 0;
    std::vector<std::uint8_t> bytes;  // the document's TLVs in wire form
    std::optional<FsTicketRequestCommand::Fields> ticket;
    // The parsed TLVs, shared by the copies of a document; empty when not parsed. Adding the
    // ticket grows `bytes` only: the ticket's STLV 107 never shows here.
    std::shared_ptr<tlv::TlvList> tlvs = std::make_shared<tlv::TlvList>();
};

// The first document is always the registration document.
using ArchiveList = std::vector<ArchiveDocument>;

struct ArchiveOptions {
    std::uint16_t tagFilter = 0;  // 0 takes every document
    bool crc = false;
};

// Whether the tag occurs in the list or inside any STLV of it, at any depth.
bool containsTag(const tlv::TlvList& list, std::uint16_t tag);

// Appends the operator's ticket to the document's bytes as STLV 107: the ticket's time
// (1012), its 18-byte fiscal sign (1078) and a copy of the document's 1017 when it has one at
// the top level. Only a parsed document with a ticket of result 0 gets it. A document that
// would grow past 65535 bytes fails with OutOfRangeException and is left as it was.
void addFDOTicketToDoc(ArchiveDocument& doc);

// The file image of the selected documents of `list` (the first always, the others when the
// filter is 0 or they contain the filter's tag) in `out`, which is emptied first. An empty
// list fails with BadCommandResultException(-9).
void writeArchiveImage(std::vector<std::uint8_t>& out, const ArchiveOptions& options, const ArchiveList& list);

}  // namespace orvanta
