/*
 * Converts strings between the Java virtual machine's UTF-16 and standard UTF-8 by hand, without
 * JNI's own UTF functions. Towards UTF-8, the units are copied out of the Java string, surrogate
 * pairs are joined into code points and each is encoded. Towards Java, a small state machine
 * decodes the bytes into units, from which the new string is made. Both directions stop at the
 * first zero character and turn malformed input into U+FFFD.
 */
#include "bindings/java/java_strings.hpp"

#include <cstdint>
#include <vector>

#include "tools/codepage/code_pages.hpp"

namespace orvanta_jni {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Needs a code point up to 0x10FFFF that is no surrogate; utf8FromJava has replaced lone ones
// before calling. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::vector<jchar>& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<jchar>(code));
    } else {
        // The remaining 20 bits are split in two halves of ten: U+1F600 leaves 0xF600, giving D83D
        // and DE00.
        code -= 0x10000;
        out.push_back(static_cast<jchar>(0xD800 | (code >> 10)));
        out.push_back(static_cast<jchar>(0xDC00 | (code & 0x3FF)));
    }
}

}  // namespace

std::string utf8FromJava(JNIEnv* env, jstring text) {
    const jsize length = env->GetStringLength(text);
    std::vector<jchar> units(static_cast<std::size_t>(length));
    if (length > 0) env->GetStringRegion(text, 0, length, units.data());
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code == 0) break;
        if (isHighSurrogate(code) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // The increment consumes the low surrogate too, so the loop does not meet it again as
            // a lone one.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (isHighSurrogate(code) || isLowSurrogate(code)) {
            code = kReplacement;
        }
        appendUtf8(out, code);
    }
    return out;
}

jstring javaFromUtf8(JNIEnv* env, std::string_view text) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<jchar> units;
    units.reserve(text.size());
    // The decoder of the WHATWG Encoding Standard: a byte that cannot go on the sequence begun
    // ends it as one U+FFFD and is read again on its own, so each maximal invalid run of a
    // sequence becomes one replacement character.
    char32_t code = 0;
    int needed = 0, seen = 0;
    // The range allowed for the next continuation byte. A lead may narrow it for the byte right
    // after it; from then on it is 80 to BF again.
    std::uint8_t lower = 0x80, upper = 0xBF;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (needed == 0) {
            ++i;
            const ventrix::Utf8Lead lead = ventrix::utf8Lead(byte);
            if (lead.length == 1) {
                units.push_back(byte);
            } else if (lead.length == 0) {
                units.push_back(static_cast<jchar>(kReplacement));
            } else {
                needed = static_cast<int>(lead.length) - 1;
                lower = lead.low;
                upper = lead.high;
                code = byte & (0x7Fu >> lead.length);  // the lead's bits of the code point
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The state is reset without advancing i: E2 82 41 gives one U+FFFD, then 41 is read
            // afresh as "A".
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            units.push_back(static_cast<jchar>(kReplacement));
            continue;  // the same byte again, as the start of what follows
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        code = (code << 6) | (byte & 0x3F);
        if (++seen == needed) {
            appendUtf16(units, code);
            needed = seen = 0;
        }
    }
    // The text ended inside a sequence, which also counts as one replacement.
    if (needed != 0) units.push_back(static_cast<jchar>(kReplacement));
    // An empty vector's data() may be null, so NewString gets a real address along with length 0.
    const jchar none = 0;
    return env->NewString(units.empty() ? &none : units.data(), static_cast<jsize>(units.size()));
}

}  // namespace orvanta_jni
