/*
 * Turns one uname(2) call into the three strings of SystemInfo, shortening the kernel release and
 * folding the 32-bit Intel machine names into one.
 */
#include "tools/log/system_info.hpp"

#include <sys/utsname.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace ventrix {
namespace {

// The kernel release begins with "major.minor" ("6.1.0-13-amd64"); the rest is the vendor's.
std::string majorMinor(const char* release) {
    unsigned major = 0, minor = 0;
    // Both numbers must parse: "6.1.0-13-amd64" gives "6.1", while a release that does not start
    // with two dotted numbers is returned whole.
    if (std::sscanf(release, "%u.%u", &major, &minor) != 2) return release;
    return std::to_string(major) + "." + std::to_string(minor);
}

std::string architectureName(std::string_view machine) {
    static constexpr std::array<std::string_view, 4> x86{"i386", "i486", "i586", "i686"};
    for (auto name : x86)
        if (machine == name) return "x86";
    return std::string(machine);
}

}  // namespace

SystemInfo systemInfo() {
    utsname u{};
    if (uname(&u) != 0) return {"Linux", "0.0", "unknown"};
    return {u.sysname, majorMinor(u.release), architectureName(u.machine)};
}

}  // namespace ventrix
