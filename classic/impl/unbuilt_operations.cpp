// Operation bodies not written yet. Each answers -12 ("Not supported") through the envelope,
// as an operation the driver does not carry out would, so that every member the catalogue lists
// links and answers with a clear code. Whoever writes a body removes its line here (the linker
// refuses a second definition).
#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"

#define ORVANTA_UNBUILT(name) \
    void classic_interface::Impl::name() { orvanta::throwNotSupported(); }

