#pragma once
// Turns one unframed request into its unframed answer: finds the command by its code, checks
// the password, runs the body on the register, and applies the answer faults.
#include <chrono>
#include <cstdint>
#include <optional>

#include "emulator/model/command_table.hpp"
#include "emulator/model/register_model.hpp"
#include "emulator/session/faults.hpp"
#include "emulator/session/journal.hpp"

namespace orvanta::emulator {

struct Execution {
    std::uint16_t code = 0;
    std::optional<std::uint32_t> password;
    Disposition disposition = Disposition::Executed;
    std::uint8_t result = 0;
    Bytes answer;
    std::optional<bool> plainTransfer;
};

// How an answer goes out on the wire, from the delivery faults.
struct Delivery {
    std::chrono::milliseconds delay{0};
    bool silent = false;
    bool closeMidAnswer = false;
    bool closeAfterAnswer = false;
    bool hangUpMidAnswer = false;
    std::optional<std::chrono::milliseconds> dribbleGap;
};

Delivery takeDelivery(Faults& faults, std::optional<std::uint16_t> code);

class Dispatcher {
public:
    Dispatcher(RegisterModel& reg, Faults& faults, CommandTable table = registerCommandSet())
        : reg_(reg), faults_(faults), table_(std::move(table)) {}

    // `request` is not empty.
    Execution execute(const Bytes& request, const ConnectionTraits& connection);

private:
    void run(const CommandSpec& spec, const Bytes& request, const ConnectionTraits& connection, Execution& ex);
    void applyAnswerFaults(Execution& ex);

    RegisterModel& reg_;
    Faults& faults_;
    CommandTable table_;
};

}  // namespace orvanta::emulator
