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

std::ostream& operator<<(std::ostream& out, TracedBytes value) {
    return out << ventrix::toHexString(value.bytes, false, true);
}

fmt::format_context::iterator fmt::formatter<TracedBytes>::format(TracedBytes value, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(ventrix::toHexString(value.bytes, false, true), context);
}

std::ostream& operator<<(std::ostream& out, TracedText value) { return out << ventrix::uri::printable(value.text); }

fmt::format_context::iterator fmt::formatter<TracedText>::format(TracedText value, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(ventrix::uri::printable(value.text), context);
}
