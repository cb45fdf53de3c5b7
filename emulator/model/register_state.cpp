#include "emulator/model/register_state.hpp"

namespace orvanta::emulator {

Passwords::Passwords(std::uint32_t operatorPassword, std::uint32_t sysAdminPassword) {
    for (std::size_t i = 0; i < operators.size(); ++i) operators[i] = static_cast<std::uint32_t>(i + 1);
    operators[0] = operatorPassword;
    operators[SYS_ADMIN_OPERATOR - 1] = sysAdminPassword;
}

std::uint8_t Passwords::operatorOf(std::uint32_t password) const {
    // The system administrator's password wins over an operator that happens to share it,
    // so that a changed operator password never demotes the system administrator.
    if (operators[SYS_ADMIN_OPERATOR - 1] == password) return SYS_ADMIN_OPERATOR;
    for (std::size_t i = 0; i < operators.size(); ++i)
        if (operators[i] == password) return static_cast<std::uint8_t>(i + 1);
    return 0;
}

}  // namespace orvanta::emulator
