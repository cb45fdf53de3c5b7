#pragma once
// Where the register sends its fiscal documents: the server, port and answer timeout of its OFD
// table (the table model parameter 80 names), and model parameter 44, which says the register
// exchanges with an operator at all.
#include <cstdint>
#include <string>

#include "emulator/model/register_state.hpp"

namespace orvanta::emulator {

inline constexpr std::uint64_t EOD_FLAG = std::uint64_t{1} << 44;

// The timeout is stored as it stands: registers of the platform family count it in seconds,
// the others in milliseconds.
void writeOfdSettings(RegisterState& state, const std::string& host, std::uint16_t port, std::uint32_t timeout);

// Whether this register counts the OFD timeout in seconds: platform registers (parameter 23)
// and the family of model 19.
bool countsOfdTimeoutInSeconds(const RegisterState& state);

}  // namespace orvanta::emulator
