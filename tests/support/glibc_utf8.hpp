#pragma once
// glibc's converter as the judge of what is UTF-8, independent of the library's own rule.
#include <string>

namespace testsupport {

// Whether glibc's converter takes all of `text` as UTF-8.
bool validUtf8(const std::string& text);

}  // namespace testsupport
