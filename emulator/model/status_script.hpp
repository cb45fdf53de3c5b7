#pragma once
// A scripted run of short states, for tests of a host that waits for printing: each step is
// what the register shows at one poll (the mode byte, the submode and whether the printer is
// busy), the last step staying once the others are used up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta::emulator {

struct StatusStep {
    std::uint8_t mode = 4;
    std::uint8_t submode = 0;
    bool printerBusy = false;
    bool operator==(const StatusStep&) const = default;
};

// A poll is a short state 0x10, or a printer state 0xD1 on its own: a 0xD1 right after a 0x10
// belongs to that 0x10's poll, as a host asks the printer after the state it just read.
class StatusScript {
public:
    void set(std::vector<StatusStep> steps) {
        steps_ = std::move(steps);
        current_ = 0;
        next_ = 0;
        printerPending_ = false;
    }
    bool active() const { return !steps_.empty(); }
    const std::vector<StatusStep>& steps() const { return steps_; }

    // The step of this 0x10 answer; the script must be active.
    const StatusStep& takeShortState() {
        printerPending_ = true;
        return take();
    }
    // The step of this 0xD1 answer: the one its 0x10 took, or the next.
    const StatusStep& takePrinterState() {
        if (printerPending_) {
            printerPending_ = false;
            return steps_[current_];
        }
        return take();
    }

private:
    const StatusStep& take() {
        current_ = next_;
        if (next_ + 1 < steps_.size()) ++next_;
        return steps_[current_];
    }

    std::vector<StatusStep> steps_;
    std::size_t current_ = 0;
    std::size_t next_ = 0;
    bool printerPending_ = false;
};

// "MODE,SUBMODE[,busy]" steps separated by blanks, numbers decimal 0-255 ("11,0 11,0 4,0,busy");
// nothing when a step does not parse, with the reason in `error`.
std::optional<std::vector<StatusStep>> parseStatusSteps(std::string_view text, std::string& error);

}  // namespace orvanta::emulator
