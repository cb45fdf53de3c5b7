// Placeholder until the command names are filled in: the lookups give their defaults.
#include "texts/text_rows.hpp"

namespace orvanta::rows {
TextRows<std::int32_t> commandNamesEnglish() { return {}; }
TextRows<std::int32_t> commandNamesRussian() { return {}; }
}  // namespace orvanta::rows
