#pragma once
// The tag table: what the library knows of each requisite of the fiscal data format.
#include <cstdint>
#include <span>
#include <string>

#include "device/services/tlv/tlv_values.hpp"

namespace orvanta::tlv {

// The kind of value a tag carries; the numbers are the table's own.
enum class TagType : std::uint32_t {
    Stlv = 0,
    Byte = 1,
    Uint16 = 2,
    Uint32 = 3,
    BitMask = 4,
    Vln = 5,
    Fvln = 6,
    UnixTime = 7,
    Text = 8,  // CP866
    Bytes = 9,
};

using Formatter = std::string (*)(const AbstractTLV&);
using Normalizer = void (*)(std::string&);

struct TagInfo {
    std::uint16_t tag;
    // The parser reads it only to tell the two widths of bit masks apart.
    std::uint16_t maxLength;
    TagType type;
    // The full Russian name; nothing reads it yet.
    const char* description;
    // The short name of dumps, JSON and printed requisites.
    const char* printName;
    std::uint32_t fixedLength;
    // The display text of a value of this tag; null: the value's own `toString`.
    Formatter formatter;
    // 1 for amounts in kopecks.
    std::uint32_t isMoney;
    // Pads a CP866 text value of this tag before it is stored; may be null.
    Normalizer normalizer;
};

// Every record, in the table's order.
std::span<const TagInfo> tagTable();

// The record of `tag`. A tag the table lacks fails with LogicException 11, "Unknown tag {}" in
// the process's language.
const TagInfo& getTagInfo(std::uint16_t tag);

// Formatters. Each reads the value class the parser builds for its tag's type; given another
// class it reads that value's bytes and never past them.
std::string moneyText(const AbstractTLV& tlv);             // rubles and kopecks, "123.45" / "123,45"
std::string customerContactText(const AbstractTLV& tlv);   // an e-mail address or a phone
std::string calculationSignText(const AbstractTLV& tlv);
std::string taxSystemText(const AbstractTLV& tlv);         // the lowest set bit's name
std::string taxSystemsText(const AbstractTLV& tlv);        // every set bit's name
std::string reasonCodesText(const AbstractTLV& tlv);
std::string fiscalSignText(const AbstractTLV& tlv);
std::string ffdVersionText(const AbstractTLV& tlv);

// Normalisers of CP866 texts: blanks appended up to the length; a longer text stays as it
// is, with a warning on the normaliser's own diagnostic logger.
void fillupINNto12(std::string& text);
void fillupINNto3(std::string& text);
void fillupSNto20(std::string& text);
void fillupCountryCodeto3(std::string& text);

}  // namespace orvanta::tlv
