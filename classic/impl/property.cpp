/*
 * Streams byte-vector properties as hex text; overload resolution prefers this non-template
 * function to the generic template.
 */
#include "classic/impl/property.hpp"

#include "tools/codepage/hex_text.hpp"

std::ostream& operator<<(std::ostream& out, const Property<std::vector<std::uint8_t>>& property) {
    return out << ventrix::toHexString(property.storedValue(), false, true);
}
