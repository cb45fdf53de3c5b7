#include "tests/support/ean_bars.hpp"

#include <algorithm>
#include <array>

namespace orvanta::test {

namespace {

using Modules = std::vector<bool>;

// The seven modules of each digit in the odd-parity set (L); the right half's set (R) is their
// complement, the even-parity set (G) the R codes backwards.
constexpr std::array<const char*, 10> kOddCodes{"0001101", "0011001", "0010011", "0111101", "0100011",
                                                "0110001", "0101111", "0111011", "0110111", "0001011"};
// EAN-13's first digit, told by which of the left half's six digits are even (1).
constexpr std::array<const char*, 10> kFirstDigitParities{"000000", "001011", "001101", "001110", "010011",
                                                          "011001", "011100", "010101", "010110", "011010"};

Modules codeOf(const char* text) {
    Modules m;
    for (const char* c = text; *c != '\0'; ++c) m.push_back(*c == '1');
    return m;
}

bool matches(const Modules& modules, std::size_t at, const char* pattern) {
    const Modules expected = codeOf(pattern);
    return at + expected.size() <= modules.size() && std::equal(expected.begin(), expected.end(), modules.begin() + static_cast<std::ptrdiff_t>(at));
}

// The digit and whether it came from the even set; -1 when neither set has the code.
std::pair<int, bool> digitAt(const Modules& modules, std::size_t at, bool rightHalf) {
    const Modules code(modules.begin() + static_cast<std::ptrdiff_t>(at), modules.begin() + static_cast<std::ptrdiff_t>(at + 7));
    for (int d = 0; d < 10; ++d) {
        Modules odd = codeOf(kOddCodes[d]);
        Modules right = odd;
        right.flip();
        Modules even(right.rbegin(), right.rend());
        if (rightHalf ? code == right : code == odd) return {d, false};
        if (!rightHalf && code == even) return {d, true};
    }
    return {-1, false};
}

}  // namespace

std::string eanDigitsOf(const std::vector<std::uint8_t>& line) {
    Modules dots;
    for (std::size_t d = 0; d < line.size() * 8; ++d) dots.push_back((line[d / 8] >> (d % 8) & 1) != 0);
    const auto first = std::find(dots.begin(), dots.end(), true);
    const auto last = std::find(dots.rbegin(), dots.rend(), true).base();
    if (first == dots.end()) return {};
    const Modules modules(first, last);
    const std::size_t perHalf = modules.size() == 67 ? 4 : modules.size() == 95 ? 6 : 0;
    if (perHalf == 0 || !matches(modules, 0, "101") || !matches(modules, 3 + 7 * perHalf, "01010") ||
        !matches(modules, modules.size() - 3, "101"))
        return {};
    std::string digits;
    std::string parities;
    for (std::size_t i = 0; i < 2 * perHalf; ++i) {
        const bool right = i >= perHalf;
        const auto [digit, even] = digitAt(modules, 3 + 7 * i + (right ? 5 : 0), right);
        if (digit < 0) return {};
        digits.push_back(static_cast<char>('0' + digit));
        if (!right) parities.push_back(even ? '1' : '0');
    }
    if (perHalf == 4) return parities == "0000" ? digits : std::string();
    const auto found = std::find_if(kFirstDigitParities.begin(), kFirstDigitParities.end(),
                                    [&](const char* p) { return parities == p; });
    if (found == kFirstDigitParities.end()) return {};
    return static_cast<char>('0' + (found - kFirstDigitParities.begin())) + digits;
}

}  // namespace orvanta::test
