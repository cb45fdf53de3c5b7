#include "emulator/model/model_profiles.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace orvanta::emulator {

namespace {

struct ProfileRow {
    std::string_view name;
    ModelProfile profile;
    std::uint8_t model;
    // Commands the firmware does not know.
    std::initializer_list<std::uint16_t> unsupported;
    // Model parameter 44: the register exchanges with the fiscal data operator.
    bool eod = false;
};

constexpr std::uint64_t EOD_PARAMETER = std::uint64_t{1} << 44;

// Legacy firmware: no model parameters (0xF7), no model identity (0xFC), no long state
// (0x11), no font metrics (0x26), no error texts (0x6B), no printer state (0xD1), no table
// descriptions (0x2D).
const std::array<ProfileRow, 4> kProfiles{{
    {"kind0", ModelProfile::Kind0, 0, {}},
    {"kind1", ModelProfile::Kind1, 19, {}, true},
    {"kind2", ModelProfile::Kind2, 100, {}},
    {"legacy", ModelProfile::Legacy, 0, {0xF7, 0xFC, 0x11, 0x26, 0x6B, 0xD1, 0x2D}},
}};

}  // namespace

std::optional<ModelProfile> modelProfileNamed(std::string_view name) {
    for (const ProfileRow& row : kProfiles)
        if (row.name == name) return row.profile;
    return std::nullopt;
}

void applyModelProfile(RegisterState& state, ModelProfile profile) {
    for (const ProfileRow& row : kProfiles) {
        if (row.profile != profile) continue;
        state.identity.model = row.model;
        state.unsupported = row.unsupported;
        if (row.eod) state.model.flags |= EOD_PARAMETER;
    }
}

}  // namespace orvanta::emulator
