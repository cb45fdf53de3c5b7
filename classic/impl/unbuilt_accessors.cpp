// Special accessors not written yet. Each fails with -12 ("Not supported"), so that every
// member of the exported class links and a caller learns that the switch did nothing. Whoever
// writes an accessor removes its line here (the linker refuses a second definition).
#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"

// The switch of the OFD sender, under both its names.
void classic_interface::Impl::Set_AutoEoD(bool) { orvanta::throwNotSupported(); }
