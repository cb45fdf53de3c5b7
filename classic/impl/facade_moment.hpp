#pragma once
// Dates and times of the properties (seconds since 1970) as the command facade takes them: a
// point of its system clock, counted in 100-nanosecond steps. The facade then sends the local
// calendar fields and refuses the years the register cannot keep.
#include <cstdint>

#include "classic/impl/property.hpp"
#include "device/protocol/native_fiscal_printer.hpp"

namespace orvanta {

// A count of seconds the clock cannot hold fails with -9 naming the property, before anything
// is sent, instead of wrapping round to some other day.
NativeFiscalPrinter::TimePoint facadeMoment(const Property<std::int64_t>& seconds);

}  // namespace orvanta
