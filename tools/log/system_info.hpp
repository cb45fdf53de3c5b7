#pragma once
// What the start lines of the log say about the machine, from uname(2).
#include <string>

namespace ventrix {

struct SystemInfo {
    std::string osName;        // "Linux"
    std::string osVersion;     // "major.minor" of the kernel release, "6.1"
    std::string architecture;  // "x86_64", "x86" for the 32-bit Intel machines, else as uname says
};

SystemInfo systemInfo();

}  // namespace ventrix
