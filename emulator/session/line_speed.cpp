/*
 * Maps line speeds in bits per second to termios codes through one table, and tells whether a
 * terminal now runs at the wanted speed.
 */
#include "emulator/session/line_speed.hpp"

#include <utility>

namespace orvanta::emulator {

namespace {

constexpr std::pair<std::uint32_t, speed_t> kRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},
    {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

}  // namespace

std::optional<speed_t> LineSpeed::code(std::uint32_t rate) {
    for (const auto& [bits, speed] : kRates)
        if (bits == rate) return speed;
    return std::nullopt;
}

bool LineSpeed::matches() const {
    // If the terminal's settings cannot be read, the answer is no match.
    termios line{};
    return ::tcgetattr(slave_, &line) == 0 && ::cfgetospeed(&line) == wanted_;
}

}  // namespace orvanta::emulator
