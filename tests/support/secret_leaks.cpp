/*
 * Turns each secret into fourteen texts and looks for every one of them in a log, so a test can
 * assert that nothing leaked. Two are the decimal number and the raw bytes; the other twelve are
 * hex, from three byte orders times spaced or not times upper or lower case.
 */
#include "tests/support/secret_leaks.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace testsupport {
namespace {

std::string hexOf(const std::vector<std::uint8_t>& bytes, const char* separator, bool lower) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += separator;
        out += lower ? fmt::format("{:02x}", bytes[i]) : fmt::format("{:02X}", bytes[i]);
    }
    return out;
}

}  // namespace

std::vector<std::string> secretRenderings(std::uint32_t secret) {
    std::vector<std::uint8_t> little;
    for (int i = 0; i < 4; ++i) little.push_back(static_cast<std::uint8_t>(secret >> (8 * i)));
    std::vector<std::uint8_t> stuffed;
    for (const auto b : little) {
        // Stuffing replaces one byte by two: 0x8F becomes 9F 81 and 0x9F becomes 9F 83, so the
        // secret 0x0000008F is also sought as "9F 81 00 00 00".
        if (b == 0x8F || b == 0x9F) {
            stuffed.push_back(0x9F);
            stuffed.push_back(b == 0x8F ? 0x81 : 0x83);
        } else {
            stuffed.push_back(b);
        }
    }
    const std::vector<std::uint8_t> big(little.rbegin(), little.rend());
    std::vector<std::string> out{std::to_string(secret), std::string(little.begin(), little.end())};
    const std::vector<std::uint8_t>* orders[] = {&little, &big, &stuffed};
    for (const auto* order : orders)
        for (const char* separator : {" ", ""})
            for (const bool lower : {false, true}) out.push_back(hexOf(*order, separator, lower));
    return out;
}

std::string secretLeaks(const std::string& log, std::span<const std::uint32_t> secrets) {
    std::string joined = log;
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    std::string found;
    for (std::size_t i = 0; i < secrets.size(); ++i)
        for (const auto& form : secretRenderings(secrets[i]))
            if (log.find(form) != std::string::npos || joined.find(form) != std::string::npos)
                found += fmt::format("secret {} shows, {} characters long\n", i, form.size());
    return found;
}

}  // namespace testsupport
