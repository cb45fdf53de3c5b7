// Placeholder until the register names are filled in: the lookups give their defaults.
#include "texts/text_rows.hpp"

namespace orvanta::rows {
TextRows<std::int32_t> cashRegisterNamesEnglish() { return {}; }
TextRows<std::int32_t> cashRegisterNamesRussian() { return {}; }
TextRows<std::int32_t> cashRegisterExNamesEnglish() { return {}; }
TextRows<std::int32_t> cashRegisterExNamesRussian() { return {}; }
TextRows<std::int32_t> operationRegisterNamesEnglish() { return {}; }
TextRows<std::int32_t> operationRegisterNamesRussian() { return {}; }
}  // namespace orvanta::rows
