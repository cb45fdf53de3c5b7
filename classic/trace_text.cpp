#include "classic/trace_text.hpp"

#include <algorithm>
#include <ostream>

#include "tools/codepage/hex_text.hpp"
#include "tools/uri/connection_uri.hpp"

namespace {

struct Enumerator {
    std::string_view enumeration;
    int value;
    std::string_view name;
};

constexpr Enumerator kEnumerators[] = {
#define ORVANTA_ENUMERATOR(enumeration, enumerator, value) {#enumeration, value, #enumerator},
#include "catalogue/enum_rows.inc"
#undef ORVANTA_ENUMERATOR
};

std::string_view nameOf(std::string_view enumeration, int value) noexcept {
    const auto* row = std::find_if(std::begin(kEnumerators), std::end(kEnumerators), [&](const Enumerator& e) {
        return e.value == value && e.enumeration == enumeration;
    });
    return row == std::end(kEnumerators) ? std::string_view() : row->name;
}

// The tail of a value cut to `kTracedValueLimit`.
std::string cutNote(std::size_t size) { return fmt::format("... ({} bytes)", size); }

std::string shownBytes(const std::vector<std::uint8_t>& bytes) {
    // n bytes take 3n - 1 characters.
    constexpr std::size_t kShown = (kTracedValueLimit + 1) / 3;
    if (bytes.size() <= kShown) return ventrix::toHexString(bytes, false, true);
    const std::vector<std::uint8_t> shown(bytes.begin(), bytes.begin() + kShown);
    return ventrix::toHexString(shown, false, true) + cutNote(bytes.size());
}

std::string shownText(std::string_view text) {
    // Escaping only lengthens, so no more than the limit of the text can show; a few bytes
    // more tell whether the cut falls inside a character.
    std::string out = ventrix::uri::printable(text.substr(0, kTracedValueLimit + 4));
    if (text.size() <= kTracedValueLimit && out.size() <= kTracedValueLimit) return out;
    std::size_t cut = std::min(out.size(), kTracedValueLimit);
    // Not inside a UTF-8 character: back to the start of the one the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0U) == 0x80U) --cut;
    out.resize(cut);
    return out + cutNote(text.size());
}

}  // namespace

#define ORVANTA_TRACED_ENUMERATION(type)                                                  \
    std::string_view enumeratorName(classic_interface::type value) noexcept {            \
        return nameOf(#type, static_cast<int>(value));                                    \
    }                                                                                     \
    std::ostream& operator<<(std::ostream& out, classic_interface::type value) {         \
        return out << enumeratorName(value);                                              \
    }
ORVANTA_TRACED_ENUMERATION(TBarcodeAlignment)
ORVANTA_TRACED_ENUMERATION(TBinaryConversion)
ORVANTA_TRACED_ENUMERATION(TCodePage)
ORVANTA_TRACED_ENUMERATION(TConnectionType)
ORVANTA_TRACED_ENUMERATION(TFinishDocumentMode)
#undef ORVANTA_TRACED_ENUMERATION

std::ostream& operator<<(std::ostream& out, TracedBytes value) { return out << shownBytes(value.bytes); }

fmt::format_context::iterator fmt::formatter<TracedBytes>::format(TracedBytes value, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(shownBytes(value.bytes), context);
}

std::ostream& operator<<(std::ostream& out, TracedText value) { return out << shownText(value.text); }

fmt::format_context::iterator fmt::formatter<TracedText>::format(TracedText value, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(shownText(value.text), context);
}
