// Texts of the results the fiscal storage and the settings tables answer with.
#include <array>
#include <utility>

#include "emulator/model/fs_state.hpp"

namespace orvanta::emulator {

namespace {

// The order is free, since the codes are compared one by one.
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 10> TEXTS{{
    {0x01, "Unknown command or unknown parameters"},
    {fs_result::BAD_STATE, "Incorrect FN state"},
    {fs_result::NO_REQUESTED_DATA, "FS no requested data"},
    {fs_result::BAD_PARAMETER, "Incorrect value of command parameter"},
    {fs_result::TLV_TOO_BIG, "TLV data size too big"},
    {fs_result::SESSION_OVER_24H, "Session time is over 24h"},
    {93, "Table is undefined"},
    {fs_result::MARKING_SEQUENCE, "Invalid marking items commands sequence"},
    {fs_result::MARKING_STORAGE_FULL, "Marking codes storage full"},
    {fs_result::UNCHECKED_MARKING_CODE, "Tag 2007 contains unchecked marking code"},
}};

}  // namespace

// Last step of the lookup: errorText comes here only for codes its own table lacks, so a code
// listed in both would show the register's text. The result is never empty, because a code found
// in neither table gets the general text.
std::string_view fsErrorText(std::uint8_t code) {
    for (auto& [c, text] : TEXTS)
        if (c == code) return text;
    return "Unknown error";
}

}  // namespace orvanta::emulator
