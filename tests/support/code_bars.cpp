/*
 * Turns a packed dot line into the widths of its alternating bars and spaces and looks these up in
 * symbol tables. Both readers begin with runsOf and check the number of runs before anything takes
 * a minimum or an index, which also turns away a blank line. Code 128 then goes from module widths
 * to symbol values, the check sum and the code sets, while Code 39 needs only narrow or wide. A
 * failed step gives no text at all, not the part read so far.
 */
#include "tests/support/code_bars.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvanta::test {

namespace {

// The widths of the bars and spaces from the first bar to the last, in dots.
std::vector<std::size_t> runsOf(const std::vector<std::uint8_t>& line) {
    std::vector<bool> dots;
    for (std::size_t d = 0; d < line.size() * 8; ++d) dots.push_back((line[d / 8] >> (d % 8) & 1) != 0);
    const auto first = std::find(dots.begin(), dots.end(), true);
    if (first == dots.end()) return {};
    // base() of the reverse iterator is one past the last set dot, so blank dots after the symbol
    // form no run.
    const auto last = std::find(dots.rbegin(), dots.rend(), true).base();
    std::vector<std::size_t> runs;
    for (auto at = first; at != last;) {
        // Searching for the opposite of the current dot makes the runs alternate, and as the first
        // dot is set, even indexes are bars. The byte 0x36, lowest bit first, gives 2, 1, 2.
        const auto next = std::find(at, last, !*at);
        runs.push_back(static_cast<std::size_t>(next - at));
        at = next;
    }
    return runs;
}

// Code 128's symbols 0 to 105 as the widths, in modules, of their bar, space, bar, space, bar,
// space; the stop symbol has a seventh, a closing bar.
constexpr std::array<std::string_view, 106> kCode128Symbols{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr std::string_view kCode128Stop = "2331112";

// The order matters: a start value less kStartA is cast to this type, so 103, 104 and 105 must
// land on A, B and C.
enum class CodeSet { A, B, C };
constexpr int kStartA = 103;
constexpr int kShift = 98;
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;

// The character of value v in set A or B; none for the function characters.
std::optional<char> code128Character(CodeSet set, int v) {
    if (v >= 96) return std::nullopt;
    // Values 0 to 63 mean the same in both sets; from 64 on, B continues with value + 32 and A
    // turns to the control characters. Value 65 is 'a' in B and character 1 in A.
    if (set == CodeSet::B || v < 64) return static_cast<char>(v + 32);
    return static_cast<char>(v - 64);
}

// Runs read as whole modules of the narrowest run; none when some run is not a whole number.
std::optional<std::string> modulesOf(const std::vector<std::size_t>& runs) {
    // The runs must not be empty, as the minimum is dereferenced; code128TextOf checks their
    // number first.
    const std::size_t module = *std::min_element(runs.begin(), runs.end());
    std::string widths;
    for (const std::size_t run : runs) {
        // The limit of 9 keeps each width a single digit, so that positions in the string match
        // positions in the runs. Runs of 2, 4 and 6 dots give "123".
        if (run % module != 0 || run / module > 9) return std::nullopt;
        widths.push_back(static_cast<char>('0' + run / module));
    }
    return widths;
}

}  // namespace

std::optional<std::string> code128TextOf(const std::vector<std::uint8_t>& line) {
    const std::vector<std::size_t> runs = runsOf(line);
    // A start symbol, a check symbol and the stop at least.
    if (runs.size() < 19 || (runs.size() - 7) % 6 != 0) return std::nullopt;
    const std::optional<std::string> widths = modulesOf(runs);
    if (!widths || widths->substr(widths->size() - 7) != kCode128Stop) return std::nullopt;
    std::vector<int> values;
    // The bound leaves out the seven widths of the stop: with 19 widths, symbols are read at 0 and
    // 6, and 12 + 7 ends the loop.
    for (std::size_t at = 0; at + 7 < widths->size(); at += 6) {
        const auto found = std::find(kCode128Symbols.begin(), kCode128Symbols.end(), widths->substr(at, 6));
        if (found == kCode128Symbols.end()) return std::nullopt;
        values.push_back(static_cast<int>(found - kCode128Symbols.begin()));
    }
    if (values.front() < kStartA) return std::nullopt;
    int sum = values.front();
    // The start value counts once and each later value times its position, the check symbol left
    // out. Start 104 and then 33 give 137, and 137 % 103 asks for a check value of 34.
    for (std::size_t i = 1; i + 1 < values.size(); ++i) sum += static_cast<int>(i) * values[i];
    if (sum % 103 != values.back()) return std::nullopt;

    CodeSet set = static_cast<CodeSet>(values.front() - kStartA);
    std::string text;
    for (std::size_t i = 1; i + 1 < values.size(); ++i) {
        const int v = values[i];
        // This test comes first because 98 and 99 are digit pairs in set C, and shift or a change
        // of set only in A and B. Value 5 gives "05", zero kept.
        if (set == CodeSet::C && v < 100) {
            text.push_back(static_cast<char>('0' + v / 10));
            text.push_back(static_cast<char>('0' + v % 10));
        } else if (v == kCodeA || v == kCodeB || (v == kCodeC && set != CodeSet::C)) {
            if ((set == CodeSet::A && v == kCodeA) || (set == CodeSet::B && v == kCodeB)) return std::nullopt;  // FNC4
            set = v == kCodeA ? CodeSet::A : v == kCodeB ? CodeSet::B : CodeSet::C;
        } else if (v == kShift && set != CodeSet::C) {
            // Steps on to the shifted value, which must lie before the check symbol. `set` stays
            // as it was, so the other set holds for this one character.
            if (++i + 1 >= values.size()) return std::nullopt;
            const std::optional<char> c = code128Character(set == CodeSet::A ? CodeSet::B : CodeSet::A, values[i]);
            if (!c) return std::nullopt;
            text.push_back(*c);
        } else {
            // Set C has no characters left from 100 up, and code128Character refuses 96 and above,
            // so function characters and a start value in mid-symbol end the read here.
            const std::optional<char> c = set == CodeSet::C ? std::nullopt : code128Character(set, v);
            if (!c) return std::nullopt;
            text.push_back(*c);
        }
    }
    return text;
}

namespace {

// Code 39's characters and their nine bars and spaces, 1 for a wide one.
struct Code39Character {
    char c;
    std::string_view wide;
};
constexpr std::array<Code39Character, 44> kCode39Characters{{
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"},
}};

}  // namespace

std::optional<std::string> code39TextOf(const std::vector<std::uint8_t>& line) {
    const std::vector<std::size_t> runs = runsOf(line);
    // Nine bars and spaces a character and a narrow space between characters; two characters
    // (start and stop) at least.
    if (runs.size() < 19 || (runs.size() + 1) % 10 != 0) return std::nullopt;
    const std::size_t narrow = *std::min_element(runs.begin(), runs.end());
    std::string wide;
    // Wide means at least one and a half times the narrowest run, compared without fractions: with
    // a narrow run of 2 dots, 3 is wide (6 >= 6) and 2 is not (4 < 6).
    for (const std::size_t run : runs) wide.push_back(2 * run >= 3 * narrow ? '1' : '0');
    std::string text;
    for (std::size_t at = 0; at < wide.size(); at += 10) {
        // The tenth run is the space between characters and must be narrow. The last character has
        // none, hence the bound: with 19 runs, index 9 is checked and 19 is not.
        if (at + 9 < wide.size() && wide[at + 9] != '0') return std::nullopt;
        const std::string_view pattern = std::string_view(wide).substr(at, 9);
        const auto found = std::find_if(kCode39Characters.begin(), kCode39Characters.end(),
                                        [&](const Code39Character& c) { return c.wide == pattern; });
        if (found == kCode39Characters.end()) return std::nullopt;
        text.push_back(found->c);
    }
    // At least 19 runs mean at least two characters here, so front and back are different ones and
    // the size less 2 cannot wrap. Start and stop alone give an empty text, which is not the same
    // as none.
    if (text.front() != '*' || text.back() != '*') return std::nullopt;
    const std::string inner = text.substr(1, text.size() - 2);
    if (inner.find('*') != std::string::npos) return std::nullopt;
    return inner;
}

}  // namespace orvanta::test
