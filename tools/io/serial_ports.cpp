// The serial ports of a Linux machine, from sysfs.
//
// A tty with a device behind it (the "device" link) is a real port; the virtual consoles and
// pseudo-terminals have none. The serial core also keeps 32 placeholder ttyS entries whose
// "type" is 0 (no UART answered the probe): opening each of those costs a discovery scan its
// timeout, so they are left out.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <tuple>

#include "tools/io/io_layer.hpp"

namespace ventrix {
namespace {

namespace fs = std::filesystem;

bool hasUart(const fs::path& entry) {
    std::ifstream type(entry / "type");
    if (!type) return true;  // not a serial-core port (USB adapters, modems): the device link suffices
    long uartType = 0;
    return (type >> uartType) && uartType != 0;
}

// "ttyS2" before "ttyS10": the name without its trailing number, then the number.
std::tuple<std::string_view, std::size_t, unsigned long long> naturalKey(std::string_view name) {
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    unsigned long long number = 0;
    for (char c : name.substr(digits)) number = number * 10 + static_cast<unsigned>(c - '0');
    return {name.substr(0, digits), name.size() - digits, number};
}

std::string devicePath(std::string name) {
    // sysfs writes the '/' of a device name in a subfolder of /dev as '!'.
    std::replace(name.begin(), name.end(), '!', '/');
    return "/dev/" + name;
}

}  // namespace

std::vector<std::string> IoLayer::listSerialPorts() { return listSerialPorts("/sys"); }

std::vector<std::string> IoLayer::listSerialPorts(const std::string& sysfsRoot) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(sysfsRoot) / "class" / "tty", error), end; !error && it != end;
         it.increment(error)) {
        const fs::path entry = it->path();
        std::error_code missing;
        if (fs::exists(entry / "device", missing) && hasUart(entry)) names.push_back(entry.filename().string());
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return naturalKey(a) < naturalKey(b); });
    std::vector<std::string> ports;
    ports.reserve(names.size());
    for (auto& name : names) ports.push_back(devicePath(std::move(name)));
    return ports;
}

}  // namespace ventrix
