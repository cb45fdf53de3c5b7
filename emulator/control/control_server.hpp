#pragma once
// A small line-oriented control channel, so that a program beside the running emulator can
// set fault knobs and read what the emulator saw.
//
// Lines (each answered by "OK", "ERROR <why>", or data lines closed by "END"; the whole
// protocol with an example session is in emulator/README.md):
//   fault NAME [code=HEX|all] [once|sticky] [value=N] [bytes=HEX]   add a knob
//   fs KEY=VALUE ...                                                fiscal-storage settings (fs_knobs.hpp)
//   error-text CODE TEXT                                            what 0x6B answers for CODE (0-255)
//   ofd MODE [body=N] [delay=MS]                                    how the operator peer answers
//   clear                                                           drop every knob
//   reset                                                           the register as it was at start
//   faults                                                          list the knobs
//   requests                                                        every request so far
//   events                                                          every framing event so far
//   receipts                                                        every closed receipt
//   help
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvanta::emulator {

class Emulator;

class ControlCommands {
public:
    explicit ControlCommands(Emulator& emulator) : emulator_(emulator) {}
    // The whole reply to one line, each reply line ended by "\n".
    std::string execute(std::string_view line);

private:
    Emulator& emulator_;
};

class ControlServer {
public:
    // Listens on 127.0.0.1; port 0 picks a free one. Throws std::runtime_error when it cannot.
    ControlServer(Emulator& emulator, std::uint16_t port = 0);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    std::uint16_t port() const;
    // "control://127.0.0.1:PORT"
    std::string uri() const;
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace orvanta::emulator
