#pragma once
// How values appear in call traces.
//
// A setter's argument reads as an output stream would write it (six significant digits for a
// double, "true"/"false" for a flag); a getter's result as fmt writes it under "`{}`" (the
// shortest text of a double that reads back the same). Either way the five enumerations show
// the enumerator's name from the catalogue, or nothing for a number that names none, bytes
// show as "00 AB FF", and a text as it is (the line shows its control bytes and whatever is no
// UTF-8 when it is written, as every line does). A text or bytes whose trace form would pass
// `kTracedValueLimit` show that much of it, never a part of a character, and then
// "... (N bytes)", N the value's size: a 50 MB text costs no 50 MB line to build, and the
// line keeps the member's form and tells the value's size, within the length of one line.
// The value itself is never cut. Every text is written straight into the line's buffer with
// fmt's number writers: no stream.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "classic/classic_interface.h"
#include "tools/log/log_text.hpp"

// The enumerator's name, or nothing for a number that names none.
std::ostream& operator<<(std::ostream& out, classic_interface::TBarcodeAlignment value);
std::ostream& operator<<(std::ostream& out, classic_interface::TBinaryConversion value);
std::ostream& operator<<(std::ostream& out, classic_interface::TCodePage value);
std::ostream& operator<<(std::ostream& out, classic_interface::TConnectionType value);
std::ostream& operator<<(std::ostream& out, classic_interface::TFinishDocumentMode value);

// The enumerator's name, empty for a number that names none.
std::string_view enumeratorName(classic_interface::TBarcodeAlignment value) noexcept;
std::string_view enumeratorName(classic_interface::TBinaryConversion value) noexcept;
std::string_view enumeratorName(classic_interface::TCodePage value) noexcept;
std::string_view enumeratorName(classic_interface::TConnectionType value) noexcept;
std::string_view enumeratorName(classic_interface::TFinishDocumentMode value) noexcept;

// The most bytes of one value a trace line shows: what a line holds, less the member's name,
// the grave accents and the note of the value's size.
inline constexpr std::size_t kTracedValueLimit = ventrix::kLogMessageLimit - 128;

// The value types of the class's getters and setters, each once: X(type) for every one.
#define ORVANTA_MEMBER_VALUE_TYPES(X)                                                           \
    X(int) X(unsigned int) X(long long) X(unsigned long long) X(double) X(bool) X(std::string) \
    X(std::vector<std::uint8_t>) X(classic_interface::TBarcodeAlignment)                        \
    X(classic_interface::TBinaryConversion) X(classic_interface::TCodePage)                     \
    X(classic_interface::TConnectionType) X(classic_interface::TFinishDocumentMode)

// A trace line in the making.
using TraceBuffer = fmt::memory_buffer;

inline void appendVerbatim(TraceBuffer& out, std::string_view text) { out.append(text.data(), text.data() + text.size()); }

// Appends what a setter's entry line shows of its argument between the grave accents.
template <class T>
void appendArgumentText(TraceBuffer& out, const T& value);

// A getter's result text: the value between grave accents.
template <class T>
std::string resultTraceText(const T& value);

#define ORVANTA_DECLARE_TRACE_TEXT(T)                                   \
    extern template void appendArgumentText<T>(TraceBuffer&, const T&); \
    extern template std::string resultTraceText<T>(const T&);
ORVANTA_MEMBER_VALUE_TYPES(ORVANTA_DECLARE_TRACE_TEXT)
#undef ORVANTA_DECLARE_TRACE_TEXT
