// The code-page conversions over any bytes, and the command facade's text conversion built on
// them: none may crash, and what they promise about lengths and round trips must hold for
// every input, not only for real texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/protocol/native_fiscal_printer.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tools/codepage/code_pages.hpp"

namespace {

void singleBytePages(std::string_view text) {
    const std::string cp866 = ventrix::cp1251ToCp866(text);
    FUZZ_CHECK(cp866.size() == text.size());
    const std::string back = ventrix::cp866ToCp1251(cp866);
    FUZZ_CHECK(back.size() == text.size());
    // A byte that found a place in CP866 comes back as itself; the rest became blanks.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (cp866[i] != ' ') FUZZ_CHECK(back[i] == text[i]);
    }
    FUZZ_CHECK(ventrix::cp866ToCp1251(text).size() == text.size());
}

void fromCp1251(std::string_view text) {
    bool ok = false;
    const std::string utf8 = ventrix::cp1251ToUtf8(text, &ok);
    FUZZ_CHECK(ok);
    // Every byte has a character except 0x98, which reads as a blank; so the way back gives
    // the same bytes with each 0x98 as a blank, with nothing to replace.
    std::string expected(text);
    for (char& c : expected) {
        if (static_cast<unsigned char>(c) == 0x98) c = ' ';
    }
    bool backOk = false;
    FUZZ_CHECK(ventrix::utf8ToCp1251(utf8, &backOk, 0) == expected);
    FUZZ_CHECK(backOk);

    FUZZ_CHECK(ventrix::cp866ToUtf8(text) == ventrix::cp1251ToUtf8(ventrix::cp866ToCp1251(text)));
}

void fromUtf8(std::string_view text) {
    bool strictOk = false;
    const std::string strict = ventrix::utf8ToCp1251(text, &strictOk, 0);
    bool lenientOk = false;
    const std::string lenient = ventrix::utf8ToCp1251(text, &lenientOk, '?');
    FUZZ_CHECK(strict.size() <= text.size());
    FUZZ_CHECK(lenient.size() <= text.size());
    if (strictOk) {
        // Every character had its byte: the text comes back whole, and a replacement
        // character changes nothing.
        FUZZ_CHECK(ventrix::cp1251ToUtf8(strict) == text);
        FUZZ_CHECK(lenientOk && lenient == strict);
    }
    if (!lenientOk) {
        // Only a byte that cannot begin a character fails a text with a replacement, and it
        // fails it whatever the replacement.
        FUZZ_CHECK(lenient.empty());
        FUZZ_CHECK(!strictOk && strict.empty());
    }
    FUZZ_CHECK(ventrix::utf8ToCp866(text).size() <= text.size());
    // Without a flag to set the result is the same.
    FUZZ_CHECK(ventrix::utf8ToCp1251(text, nullptr, '?') == lenient);
}

// The command facade's conversion of a text field: it never fails a text, marks what it
// cannot convert, and agrees with the strict conversion wherever that succeeds.
void deviceText(std::string_view text) {
    const std::string device = orvanta::toDeviceText(text);
    FUZZ_CHECK(device.size() <= text.size());
    FUZZ_CHECK(device.find('\x98') == std::string::npos);
    bool ok = false;
    const std::string strict = ventrix::utf8ToCp1251(text, &ok, 0);
    if (ok) FUZZ_CHECK(device == strict);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    singleBytePages(text);
    fromCp1251(text);
    fromUtf8(text);
    deviceText(text);
    return 0;
}
