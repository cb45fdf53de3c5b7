#include "emulator/ofd/ofd_settings.hpp"

#include <algorithm>

namespace orvanta::emulator {

namespace {

constexpr std::uint16_t OFD_ROW = 1;
constexpr std::uint8_t HOST_FIELD = 1;
constexpr std::uint8_t PORT_FIELD = 2;
constexpr std::uint8_t TIMEOUT_FIELD = 3;
// Model numbers of the family that counts in seconds, as the model profiles use them.
constexpr std::uint8_t SECONDS_FAMILY_MODEL = 19;

// The field's bytes for a number: little-endian in the field's size, clamped to its range.
Bytes numberField(const TableField& field, std::uint64_t value) {
    value = std::clamp(value, field.min, field.max);
    Bytes out(field.size);
    for (std::size_t i = 0; i < out.size() && i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

// The field's bytes for an ASCII text: cut to the field, padded with zero bytes.
Bytes textField(const TableField& field, const std::string& text) {
    Bytes out(field.size, 0);
    std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
    return out;
}

}  // namespace

void writeOfdSettings(RegisterState& state, const std::string& host, std::uint16_t port, std::uint32_t timeout) {
    state.model.flags |= EOD_FLAG;
    const std::uint8_t number = state.model.tables[1];
    TableStore& tables = state.settings.tables;
    const TableDef* table = tables.table(number);
    if (table == nullptr) return;
    if (const auto* field = table->field(HOST_FIELD)) tables.set(number, OFD_ROW, HOST_FIELD, textField(*field, host));
    if (const auto* field = table->field(PORT_FIELD)) tables.set(number, OFD_ROW, PORT_FIELD, numberField(*field, port));
    if (const auto* field = table->field(TIMEOUT_FIELD))
        tables.set(number, OFD_ROW, TIMEOUT_FIELD, numberField(*field, timeout));
}

bool countsOfdTimeoutInSeconds(const RegisterState& state) {
    return (state.model.flags & ModelParameters::PLATFORM_FLAG) != 0 || state.identity.model == SECONDS_FAMILY_MODEL;
}

}  // namespace orvanta::emulator
