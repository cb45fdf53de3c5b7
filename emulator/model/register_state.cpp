/*
 * Answers what other code asks of the register's state: whose password was given, what a numbered
 * register holds, which mode byte applies and what the clock shows. modeOf works the mode out
 * afresh and syncMode stores it in the status, so code that changes what modeOf reads has to call
 * syncMode for the stored byte to follow. Date and time come from the host's clock plus
 * clockOffset.
 */
#include "emulator/model/register_state.hpp"

#include <ctime>

namespace orvanta::emulator {

// Each operator first gets his own number as password, so 2 to 29 keep theirs; the arguments then
// replace those of 1 and 30.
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

namespace orvanta::emulator {

// Uses find because operator[] would insert an entry, which a const map does not allow.
std::uint64_t Registers::cashOf(std::uint16_t n) const {
    auto it = cash.find(n);
    return it == cash.end() ? 0 : it->second;
}

std::uint16_t Registers::operationOf(std::uint16_t n) const {
    auto it = operations.find(n);
    return it == operations.end() ? 0 : it->second;
}

std::uint8_t modeOf(const RegisterState& state) {
    const Books& b = state.books;
    if (b.dump || state.fs.tlvTransferPending()) return 1;
    if (state.settings.pendingDate) return 6;
    if (state.settings.selfTestMinutes != 0) return 10;
    // The shift is done before the or: a sale return gives 8 | 2 << 4 = 0x28.
    if (b.receipt) return static_cast<std::uint8_t>(8 | static_cast<std::uint8_t>(b.receipt->kind) << 4);
    if (b.nonFiscalOpen) return 0x48;
    if (!b.shift.open) return 4;
    auto age = registerNow(state) - b.shift.openedAt;
    return age > std::chrono::hours(24) ? 3 : 2;
}

void syncMode(RegisterState& state) { state.status.mode = modeOf(state); }

std::chrono::system_clock::time_point registerNow(const RegisterState& state) {
    return std::chrono::system_clock::now() + state.clockOffset;
}

namespace {
std::tm localNow(const RegisterState& state) {
    std::time_t now = std::chrono::system_clock::to_time_t(registerNow(state));
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
}  // namespace

std::array<std::uint8_t, 3> registerDate(const RegisterState& state) {
    // tm_mon counts from 0 and tm_year from 1900, so 2024 is 124 and gives 24.
    std::tm t = localNow(state);
    return {static_cast<std::uint8_t>(t.tm_mday), static_cast<std::uint8_t>(t.tm_mon + 1),
            static_cast<std::uint8_t>(t.tm_year - 100)};
}

std::array<std::uint8_t, 3> registerTime(const RegisterState& state) {
    std::tm t = localNow(state);
    return {static_cast<std::uint8_t>(t.tm_hour), static_cast<std::uint8_t>(t.tm_min),
            static_cast<std::uint8_t>(t.tm_sec)};
}

}  // namespace orvanta::emulator
