// The beeper: command 0x13 under the current password; the answer names the operator.
#include "classic/impl/impl.hpp"

void classic_interface::Impl::Beep() { updateOperatorNumber(device->nativePrinter()->beep()); }
