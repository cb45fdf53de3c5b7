#pragma once
// The lines one logger wrote, as "<level letter> <message>", for comparing whole traces.
#include <string>
#include <vector>

#include "tests/support/log_lines.hpp"

namespace orvanta::test {

inline std::vector<std::string> linesOf(const std::string& logger) {
    std::vector<std::string> found;
    for (const auto& line : testsupport::LogLines::lines())
        if (line.logger == logger) found.push_back(std::string(1, line.level) + " " + line.message);
    return found;
}

}  // namespace orvanta::test
