/*
 * Turns the register's answer to the closing command into the receipt figures of the check result.
 */
#include "dapi/close_check.hpp"

#include <array>

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>

namespace orvanta::dapi {

// For 0x04030201 the bytes are 01 02 03 04 and the text is "AQIDBA==". Shifting fixes the byte
// order whatever the host's own.
std::string fiscalSignText(std::uint32_t fiscalSign) {
    using namespace boost::archive::iterators;
    using Base64 = base64_from_binary<transform_width<const std::uint8_t*, 6, 8>>;
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(fiscalSign >> (8 * i));
    // Four bytes make six characters and two of padding.
    return std::string(Base64(bytes.data()), Base64(bytes.data() + bytes.size())) + "==";
}

void fs_close_check::fillCheckResult(check_result& result) const {
    const auto& closing = answer();
    const std::uint64_t kopecks = fromWireNumber(closing.change);
    // Rubles and kopecks are split as integers first: 12345 gives 123 + 0.45.
    result.change = static_cast<double>(kopecks / 100) + static_cast<double>(kopecks % 100) / 100.0;
    result.fp = fiscalSignText(closing.fiscalSign);
    result.number = closing.documentNumber;
}

}  // namespace orvanta::dapi
