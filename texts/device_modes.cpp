// Placeholder until the device codes, modes and submodes are filled in: the lookups give
// their defaults.
#include "texts/text_rows.hpp"

namespace orvanta::rows {
TextRows<std::int32_t> deviceCodeNamesEnglish() { return {}; }
TextRows<std::int32_t> deviceCodeNamesRussian() { return {}; }
TextRows<std::uint8_t> deviceModeNamesEnglish() { return {}; }
TextRows<std::uint8_t> deviceModeNamesRussian() { return {}; }
TextRows<std::uint8_t> deviceSubmodeNamesEnglish() { return {}; }
TextRows<std::uint8_t> deviceSubmodeNamesRussian() { return {}; }
}  // namespace orvanta::rows
