// Lookups in the tag table and the texts and paddings it names for its tags.
#include <array>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta::tlv {

namespace {

// The code the exception carries; the two constants after it are message numbers for
// formatMessage.
constexpr std::int32_t kUnknownTagCode = 11;
constexpr std::int32_t kUnknownTagMessage = 9;
constexpr std::int32_t kMoneyMessage = 14;

// Record positions by tag, built once; -1 where the table has no record. Tags are unique, so
// this finds what a walk from the first record would.
class TagIndex {
public:
    TagIndex() {
        for (std::size_t i = 0; i < tagTable().size(); ++i) {
            const std::uint16_t tag = tagTable()[i].tag;
            // The vector reaches up to the highest tag seen: a first record with tag 1000 makes
            // 1001 entries, those before it -1. Lookup is then a single index, without a search.
            if (tag >= positions_.size()) positions_.resize(tag + 1u, -1);
            positions_[tag] = static_cast<int>(i);
        }
    }
    const TagInfo* find(std::uint16_t tag) const {
        // The size is tested first, since a tag above the highest in the table has no entry at
        // all.
        if (tag >= positions_.size() || positions_[tag] < 0) return nullptr;
        return &tagTable()[static_cast<std::size_t>(positions_[tag])];
    }

private:
    std::vector<int> positions_;
};

const TagIndex& tagIndex() {
    // Built on the first lookup, which the language makes happen once even when several threads
    // arrive together.
    static const TagIndex index;
    return index;
}

// The value of any number class: the parser's classes store their numbers little-endian.
std::uint64_t numberOf(const AbstractTLV& tlv) {
    const Bytes bytes = tlv.valueBytes();
    return readLittleEndian(bytes.data(), bytes.size());
}

// The position is the bit number in the tag's value, so the order must not change.
constexpr std::array<const char*, 6> kTaxSystems{"ОСН", "УСН доход", "УСН доход - расход", "ЕНВД", "ЕСН", "Патент"};

// The function-named diagnostic logger `name`, at the level the log flags give it now.
spdlog::logger& diagnosticLogger(const std::shared_ptr<spdlog::logger>& logger) {
    // Callers keep their logger in a static, so the level is set at each use to let a later change
    // of the flags take effect.
    ventrix::applyDiagnosticLevel(*logger);
    return *logger;
}

void fillUp(std::string& text, std::size_t length, const char* what, spdlog::logger& log) {
    // A text that is too long is only warned about and stays whole; it is not cut. Shorter ones
    // get blanks on the right, so 10 digits padded to 12 end in two blanks.
    if (text.size() > length) {
        log.warn("{} length can't be >{}", what, length);
        return;
    }
    text.resize(length, ' ');
}

}  // namespace

// Throws for an unknown tag, where make_taginfo_tlv only warns.
const TagInfo& getTagInfo(std::uint16_t tag) {
    if (const TagInfo* info = tagIndex().find(tag)) return *info;
    throw LogicException(kUnknownTagCode, formatMessage(kUnknownTagMessage, currentLanguage(), tag).c_str());
}

std::string AbstractTLV::formattedValue() const {
    const TagInfo& info = getTagInfo(tag());
    return info.formatter ? info.formatter(*this) : toString();
}

std::string moneyText(const AbstractTLV& tlv) {
    const std::uint64_t kopecks = numberOf(tlv);
    // 12305 kopecks pass as 123 and 5, so a leading zero for the kopecks has to come from the
    // message's format.
    return formatMessage(kMoneyMessage, currentLanguage(), kopecks / 100, kopecks % 100);
}

std::string customerContactText(const AbstractTLV& tlv) {
    const std::string text = ventrix::cp866ToUtf8(tlv.valueString());
    // The "@" alone decides the label; a text without one, even an empty one, is labelled as a
    // telephone.
    return (text.find('@') != std::string::npos ? "ЭЛ. АДР. ПОКУПАТЕЛЯ: " : "ТЕЛ. ПОКУПАТЕЛЯ: ") + text;
}

std::string calculationSignText(const AbstractTLV& tlv) {
    static constexpr std::array<const char*, 4> kSigns{"Приход", "Возврат прихозда", "Расход", "Возврат расхода"};
    const std::uint64_t sign = numberOf(tlv);
    // Signs count from 1, so 3 picks element 2, "Расход"; 0 and values above 4 get the fallback
    // text.
    return sign >= 1 && sign <= kSigns.size() ? kSigns[sign - 1] : "Неизв. тип";
}

std::string taxSystemText(const AbstractTLV& tlv) {
    const std::uint64_t bits = numberOf(tlv);
    for (std::size_t bit = 0; bit < kTaxSystems.size(); ++bit) {
        // Only the lowest set bit is named: 6 (bits 1 and 2) gives "УСН доход", while
        // taxSystemsText lists both names. No known bit gives an empty text.
        if (bits & (1u << bit)) return kTaxSystems[bit];
    }
    return {};
}

std::string taxSystemsText(const AbstractTLV& tlv) {
    const std::uint64_t bits = numberOf(tlv);
    std::vector<const char*> names;
    for (std::size_t bit = 0; bit < kTaxSystems.size(); ++bit) {
        if (bits & (1u << bit)) names.push_back(kTaxSystems[bit]);
    }
    return fmt::format("{}", fmt::join(names, ","));
}

std::string reasonCodesText(const AbstractTLV& tlv) {
    const std::uint64_t bits = numberOf(tlv);
    // Without a set bit the list would be empty, so zero is written out.
    if (bits == 0) return "0";
    std::vector<int> codes;
    for (int bit = 0; bit < 6; ++bit) {
        // Codes count from 1 and bits from 0: a value of 5 (bits 0 and 2) gives "1,3".
        if (bits & (1u << bit)) codes.push_back(bit + 1);
    }
    return fmt::format("{}", fmt::join(codes, ","));
}

std::string fiscalSignText(const AbstractTLV& tlv) {
    // The fiscal sign is the last four of the six bytes, most significant first.
    const Bytes bytes = tlv.valueBytes();
    // The bytes up to index 5 are read below, so a shorter value falls back to its plain text.
    if (bytes.size() < 6) return tlv.toString();
    // Each byte is widened to unsigned before shifting; as a plain int, one of 0x80 or more would
    // reach the sign bit. Bytes 00 00 00 01 00 02 give 65538.
    const std::uint32_t sign = std::uint32_t{bytes[2]} << 24 | std::uint32_t{bytes[3]} << 16 |
                               std::uint32_t{bytes[4]} << 8 | std::uint32_t{bytes[5]};
    return std::to_string(sign);
}

std::string ffdVersionText(const AbstractTLV& tlv) {
    static constexpr std::array<const char*, 4> kVersions{"1.0", "1.05", "1.1", "1.2"};
    const std::uint64_t version = numberOf(tlv);
    // Version 2 gives "1.05"; a number outside the list, such as 0 or 5, is shown as it is.
    return version >= 1 && version <= kVersions.size() ? kVersions[version - 1] : std::to_string(version);
}

// Like the other fillup functions, changes the text in place and counts bytes.
void fillupINNto12(std::string& text) {
    static const auto log = ventrix::getLogger("orvanta::tlv::fillupINNto12");
    fillUp(text, 12, "INN", diagnosticLogger(log));
}

void fillupINNto3(std::string& text) {
    static const auto log = ventrix::getLogger("orvanta::tlv::fillupINNto3");
    fillUp(text, 3, "INN", diagnosticLogger(log));
}

void fillupSNto20(std::string& text) {
    static const auto log = ventrix::getLogger("orvanta::tlv::fillupSNto20");
    fillUp(text, 20, "SN", diagnosticLogger(log));
}

void fillupCountryCodeto3(std::string& text) {
    static const auto log = ventrix::getLogger("orvanta::tlv::fillupCountryCodeto3");
    fillUp(text, 3, "Country code", diagnosticLogger(log));
}

std::unique_ptr<AbstractTLV> StringTLV::make_taginfo_tlv(std::uint16_t tag, const std::string& utf8Text) {
    static const auto log = ventrix::getLogger("orvanta::tlv::StringTLV::make_taginfo_tlv");
    // Runs before the normalizer, whose length therefore counts the bytes requisiteText returned,
    // not those of `utf8Text`.
    std::string text = requisiteText(utf8Text);
    if (const TagInfo* info = tagIndex().find(tag)) {
        // A record without a normalizer leaves the text as it is.
        if (info->normalizer) info->normalizer(text);
    } else {
        // An unknown tag is no failure here: the object is still built, with its text unpadded.
        diagnosticLogger(log).warn("tag {} not found in taginfo", tag);
    }
    return std::make_unique<StringTLV>(tag, std::move(text));
}

}  // namespace orvanta::tlv
