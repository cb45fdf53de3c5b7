// Accessors the catalogue marks special: they do more than read or store their own record.
#include "classic/impl/impl.hpp"

// A bool the interface passes as an integer: any non-zero value is true, and it reads as 1 or 0.
int classic_interface::Impl::Get_DelayOnDisconnect() const { return DelayOnDisconnect.get() ? 1 : 0; }
void classic_interface::Impl::Set_DelayOnDisconnect(int value) { DelayOnDisconnect.store(value != 0); }
