#include "classic/trace_text.hpp"

#include <algorithm>
#include <ostream>
#include <type_traits>

#include "tools/codepage/hex_text.hpp"
#include "tools/log/log_text.hpp"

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
void appendCutNote(TraceBuffer& out, std::size_t size) { fmt::format_to(fmt::appender(out), "... ({} bytes)", size); }

void appendShownBytes(TraceBuffer& out, const std::vector<std::uint8_t>& bytes) {
    // n bytes take 3n - 1 characters.
    constexpr std::size_t kShown = (kTracedValueLimit + 1) / 3;
    const std::size_t shown = std::min(bytes.size(), kShown);
    if (shown == 0) return;
    const std::size_t at = out.size();
    out.resize(at + ventrix::spacedHexSize(shown));
    ventrix::writeSpacedHex(bytes.data(), shown, out.data() + at);
    if (shown < bytes.size()) appendCutNote(out, bytes.size());
}

void appendShownText(TraceBuffer& out, std::string_view text) {
    // As it is: the line shows what must be shown when it is written.
    if (text.size() <= kTracedValueLimit) return appendVerbatim(out, text);
    appendVerbatim(out, text.substr(0, ventrix::characterCut(text, kTracedValueLimit)));
    appendCutNote(out, text.size());
}

// What both forms share: every type but the double.
template <class T>
void appendValueText(TraceBuffer& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        appendVerbatim(out, value ? "true" : "false");
    } else if constexpr (std::is_integral_v<T>) {
        const fmt::format_int digits(value);
        out.append(digits.data(), digits.data() + digits.size());
    } else if constexpr (std::is_same_v<T, std::string>) {
        appendShownText(out, value);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        appendShownBytes(out, value);
    } else {
        appendVerbatim(out, enumeratorName(value));
    }
}

}  // namespace

#define ORVANTA_TRACED_ENUMERATION(type)                                          \
    std::string_view enumeratorName(classic_interface::type value) noexcept {    \
        return nameOf(#type, static_cast<int>(value));                            \
    }                                                                             \
    std::ostream& operator<<(std::ostream& out, classic_interface::type value) { \
        return out << enumeratorName(value);                                      \
    }
ORVANTA_TRACED_ENUMERATION(TBarcodeAlignment)
ORVANTA_TRACED_ENUMERATION(TBinaryConversion)
ORVANTA_TRACED_ENUMERATION(TCodePage)
ORVANTA_TRACED_ENUMERATION(TConnectionType)
ORVANTA_TRACED_ENUMERATION(TFinishDocumentMode)
#undef ORVANTA_TRACED_ENUMERATION

template <class T>
void appendArgumentText(TraceBuffer& out, const T& value) {
    // An output stream's default for a double: the general form with six significant digits.
    if constexpr (std::is_floating_point_v<T>) {
        fmt::format_to(fmt::appender(out), "{:g}", value);
    } else {
        appendValueText(out, value);
    }
}

template <class T>
std::string resultTraceText(const T& value) {
    TraceBuffer out;
    out.push_back('`');
    // fmt's default for a double: the shortest text that reads back as the same number.
    if constexpr (std::is_floating_point_v<T>) {
        fmt::format_to(fmt::appender(out), "{}", value);
    } else {
        appendValueText(out, value);
    }
    out.push_back('`');
    return fmt::to_string(out);
}

#define ORVANTA_INSTANTIATE_TRACE_TEXT(T)                        \
    template void appendArgumentText<T>(TraceBuffer&, const T&); \
    template std::string resultTraceText<T>(const T&);
ORVANTA_MEMBER_VALUE_TYPES(ORVANTA_INSTANTIATE_TRACE_TEXT)
#undef ORVANTA_INSTANTIATE_TRACE_TEXT
