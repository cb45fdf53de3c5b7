#pragma once
// Whether a log shows a secret in any form a byte dump or a formatted line could give it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

// Every way a 32-bit password could show in a line: its bytes in either order, stuffed as the
// packet framing stuffs them or not, in hex spaced or not and of either case, as a decimal
// number and as raw text.
std::vector<std::string> secretRenderings(std::uint32_t secret);

// What of `log` shows one of `secrets`, one line per finding, or "" when nothing does. The text
// is also searched with its blanks taken out, for hex that a trace cut between two chunks. The
// findings name the secret by its position, so a failure message shows no value.
std::string secretLeaks(const std::string& log, std::span<const std::uint32_t> secrets);

}  // namespace testsupport
