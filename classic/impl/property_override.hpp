#pragma once
// Gives a 32-bit record another value for one scope, for operations that reuse a command
// path which reads a fixed property.
#include <cstdint>

#include "classic/impl/property.hpp"

class PropertyOverride {
public:
    // Keeps a copy of `target`, then writes the source's stored value into it (nothing when
    // both are the same record). Both writes are driver writes and notify as such.
    PropertyOverride(Property<std::int32_t>& target, const Property<std::int32_t>& source);
    // Writes the kept value back, also while an exception leaves the scope. A callback that
    // throws during this write is logged, never rethrown: a destructor must not throw.
    ~PropertyOverride();

    PropertyOverride(const PropertyOverride&) = delete;
    PropertyOverride& operator=(const PropertyOverride&) = delete;

private:
    Property<std::int32_t>& target_;
    Property<std::int32_t> kept_;
};
