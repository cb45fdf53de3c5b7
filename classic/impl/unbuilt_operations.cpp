// Operation bodies not written yet. Each answers -12 ("Not supported") through the envelope,
// as an operation the driver does not carry out would, so that every member the catalogue lists
// links and answers with a clear code. Whoever writes a body removes its line here (the linker
// refuses a second definition).
#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"

#define ORVANTA_UNBUILT(name) \
    void classic_interface::Impl::name() { orvanta::throwNotSupported(); }

ORVANTA_UNBUILT(Draw)
ORVANTA_UNBUILT(FindDevice)
ORVANTA_UNBUILT(GetFontMetrics)
ORVANTA_UNBUILT(LoadAndPrint2DBarcode)
ORVANTA_UNBUILT(LoadBlockData)
ORVANTA_UNBUILT(LoadFont)
ORVANTA_UNBUILT(LoadFontSymbol)
ORVANTA_UNBUILT(LoadGraphics512)
ORVANTA_UNBUILT(LoadImage)
ORVANTA_UNBUILT(Print2DBarcode)
ORVANTA_UNBUILT(PrintBarCode)
ORVANTA_UNBUILT(PrintBarcodeLine)
ORVANTA_UNBUILT(PrintGraphics512)
ORVANTA_UNBUILT(PrintLine)
ORVANTA_UNBUILT(ReadFontHash)
ORVANTA_UNBUILT(ResetFont)
