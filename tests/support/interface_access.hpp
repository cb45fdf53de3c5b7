#pragma once
// The implementation object behind a classic_interface, for tests that hand it a device
// object over the emulator or look at its records: the class keeps its one pointer private
// and has no member that reaches it. Link orvanta_interface_access.
#include "classic/classic_interface.h"
#include "classic/impl/impl.hpp"

namespace testsupport {

classic_interface::Impl& implOf(classic_interface& object);

}  // namespace testsupport
