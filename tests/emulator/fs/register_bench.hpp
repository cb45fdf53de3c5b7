#pragma once
// Drives the emulated register's command set with unframed requests written as hexadecimal
// text, and reads its state.
#include <string>

#include "emulator/model/dispatcher.hpp"

namespace emubench {

using orvanta::emulator::Bytes;
using orvanta::emulator::RegisterState;

// "FF 01 1E 00 00 00" -> bytes; throws on anything that is not hexadecimal.
Bytes hex(const std::string& text);
std::string hexOf(const Bytes& bytes);

// The password every request below carries: the system administrator's, 30.
inline const std::string PW = "1E 00 00 00 ";

class RegisterBench {
public:
    RegisterBench();

    // The answer to one request: code, result and fields.
    Bytes run(const Bytes& request);
    Bytes run(const std::string& hexRequest) { return run(hex(hexRequest)); }
    // The result byte of the answer (after one code byte, two for the extended commands).
    std::uint8_t result(const std::string& hexRequest);

    template <class F>
    auto state(F&& f) {
        return model_.with(std::forward<F>(f));
    }

    // The register's shift commands complete what FF41 and FF42 begin.
    void openSession();
    void closeSession();

private:
    orvanta::emulator::RegisterModel model_;
    orvanta::emulator::Faults faults_;
    orvanta::emulator::Dispatcher dispatcher_{model_, faults_};
};

// Little-endian bytes of a number, as text for a request.
std::string le(std::uint64_t value, std::size_t size);

}  // namespace emubench
