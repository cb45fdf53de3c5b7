// Placeholder until the model parameter descriptions are filled in: the lookup gives its
// defaults.
#include "texts/text_rows.hpp"

namespace orvanta::rows {
TextRows<std::int32_t> modelParamDescriptionsEnglish() { return {}; }
TextRows<std::int32_t> modelParamDescriptionsRussian() { return {}; }
}  // namespace orvanta::rows
