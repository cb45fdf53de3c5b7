#pragma once
// The line speed of a pseudo-terminal, as the host set it on the port. A register only makes
// sense of what arrives at its own speed: at any other the bytes are noise to it.
#include <termios.h>

#include <cstdint>
#include <optional>

namespace orvanta::emulator {

class LineSpeed {
public:
    // The terminal's code of a rate in bits per second; empty for a rate it has none for.
    static std::optional<speed_t> code(std::uint32_t rate);

    // `slave` is the slave side of the pair, held open by the emulator for the pair's life.
    LineSpeed(int slave, speed_t wanted) : slave_(slave), wanted_(wanted) {}

    // Whether the line runs at the wanted speed now.
    bool matches() const;

private:
    int slave_;
    speed_t wanted_;
};

}  // namespace orvanta::emulator
