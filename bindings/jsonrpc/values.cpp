#include "bindings/jsonrpc/values.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <boost/json/string.hpp>
#include <boost/system/system_error.hpp>
#include <fmt/format.h>

#include "bindings/jsonrpc/error.hpp"
#include "classic/trace_text.hpp"

namespace json_rpc {

namespace {

namespace iterators = boost::archive::iterators;
using Base64Writer = iterators::base64_from_binary<iterators::transform_width<const std::uint8_t*, 6, 8>>;
using Base64Reader = iterators::transform_width<iterators::binary_from_base64<const char*>, 8, 6>;

// The bytes before the first NUL byte.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

const boost::json::string& stringOf(const boost::json::value& value) {
    if (!value.is_string()) throw_kind_error(kind_error::not_string);
    return value.get_string();
}

struct Enumerator {
    std::string_view enumeration;
    std::string_view name;
    int value;
};

constexpr Enumerator kEnumerators[] = {
#define ORVANTA_ENUMERATOR(enumeration, enumerator, value) {#enumeration, #enumerator, value},
#include "catalogue/enum_rows.inc"
#undef ORVANTA_ENUMERATOR
};

template <classic_enumeration E>
constexpr std::string_view kEnumerationName = "";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TBarcodeAlignment> = "TBarcodeAlignment";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TBinaryConversion> = "TBinaryConversion";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TCodePage> = "TCodePage";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TConnectionType> = "TConnectionType";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TFinishDocumentMode> = "TFinishDocumentMode";

template <classic_enumeration E>
boost::json::value enumToJson(E value) {
    const std::string_view name = enumeratorName(value);
    if (name.empty()) return static_cast<std::int64_t>(static_cast<int>(value));
    return boost::json::string(name);
}

}  // namespace

boost::json::value to_base64(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* begin = bytes.data();
    // Written in place: appending the characters one by one costs more than encoding them.
    boost::json::string text;
    text.resize((bytes.size() + 2) / 3 * 4, '=');
    std::copy(Base64Writer(begin), Base64Writer(begin + bytes.size()), text.data());
    return text;
}

std::vector<std::uint8_t> from_base64(const boost::json::value& value) {
    const boost::json::string& text = stringOf(value);
    // Its last byte would need bits the text does not hold, and the reader would look for
    // them past the text's end.
    if (text.size() % 4 == 1) {
        throw iterators::dataflow_exception(iterators::dataflow_exception::invalid_base64_character);
    }
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 2);
    const auto end = std::copy(Base64Reader(text.data()), Base64Reader(text.data() + text.size()), bytes.data());
    bytes.resize(static_cast<std::size_t>(end - bytes.data()));
    const std::string_view view(text.data(), text.size());
    const std::size_t lastOther = view.find_last_not_of('=');
    const std::size_t padding = lastOther == std::string_view::npos ? view.size() : view.size() - lastOther - 1;
    bytes.resize(bytes.size() - std::min(padding, bytes.size()));
    return bytes;
}

std::string string_from_json(const boost::json::value& value) {
    const boost::json::string& text = stringOf(value);
    return std::string(beforeNul(std::string_view(text.data(), text.size())));
}

boost::json::value string_to_json(std::string_view text) { return boost::json::string(beforeNul(text)); }

boost::json::value enum_to_json(classic_interface::TBarcodeAlignment value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TBinaryConversion value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TCodePage value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TConnectionType value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TFinishDocumentMode value) { return enumToJson(value); }

template <classic_enumeration E>
E enum_from_name(std::string_view name) {
    for (const Enumerator& row : kEnumerators) {
        if (row.enumeration == kEnumerationName<E> && row.name == name) return static_cast<E>(row.value);
    }
    throw boost::system::system_error(make_error_code(error::invalid_params),
                                      fmt::format("invalid enum string value: {}", name));
}

template <classic_enumeration E>
E enum_from_json(const boost::json::value& value) {
    if (value.is_int64()) return static_cast<E>(static_cast<int>(word_from_json(value)));
    const boost::json::string& text = stringOf(value);
    return enum_from_name<E>(std::string_view(text.data(), text.size()));
}

#define ORVANTA_JSON_ENUMERATION(type)                                                              \
    template classic_interface::type enum_from_name<classic_interface::type>(std::string_view);     \
    template classic_interface::type enum_from_json<classic_interface::type>(const boost::json::value&);
ORVANTA_JSON_ENUMERATION(TBarcodeAlignment)
ORVANTA_JSON_ENUMERATION(TBinaryConversion)
ORVANTA_JSON_ENUMERATION(TCodePage)
ORVANTA_JSON_ENUMERATION(TConnectionType)
ORVANTA_JSON_ENUMERATION(TFinishDocumentMode)
#undef ORVANTA_JSON_ENUMERATION

std::int64_t int64_from_json(const boost::json::value& value) {
    if (!value.is_int64()) throw_kind_error(kind_error::not_int64);
    return value.get_int64();
}

double double_from_json(const boost::json::value& value) {
    if (!value.is_double()) throw_kind_error(kind_error::not_double);
    return value.get_double();
}

std::uint32_t word_from_json(const boost::json::value& value) {
    const std::int64_t number = int64_from_json(value);
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::uint32_t>::max()) {
        throw boost::system::system_error(make_error_code(error::invalid_params),
                                          fmt::format("not a 32-bit number: {}", number));
    }
    return static_cast<std::uint32_t>(number);
}

}  // namespace json_rpc
