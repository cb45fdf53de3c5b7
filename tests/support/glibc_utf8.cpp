/*
 * Checks a string for valid UTF-8 by converting it to UTF-32 with iconv and discarding the result.
 */
#include "tests/support/glibc_utf8.hpp"

#include <iconv.h>

#include <vector>

namespace testsupport {

bool validUtf8(const std::string& text) {
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = text;
    // Each code point has at least one input byte and gives four output bytes, so the buffer
    // cannot run short.
    std::vector<char> out(text.size() * 4 + 4);
    char* from = in.data();
    char* to = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const bool whole = iconv(converter, &from, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(converter);
    return whole;
}

}  // namespace testsupport
