// The register's graphics: dot lines loaded into one of its two buffers (as bytes or from a
// picture file) and printed by range, and single dot lines printed at once.
#include <array>
#include <cstdint>
#include <vector>

#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "device/protocol/bits.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

// The buffers of 0x4E by GraphBufferType: bytes per line and lines.
struct GraphicsBuffer {
    std::int32_t maxLineLength;
    std::int32_t lineCount;
};
constexpr std::array<GraphicsBuffer, 2> kGraphicsBuffers{{{40, 1200}, {64, 600}}};

// LoadImage fills the 512 buffer.
constexpr std::uint8_t kPictureBuffer = 1;
constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kCentred = 1;

}  // namespace

// How the caller wants graphics line bytes laid out: reversed, as they are, as LineSwapBytes
// says, or as the register's own model parameter says.
bool classic_interface::Impl::needSwapBytes() {
    switch (SwapBytesMode.get()) {
        case 0: return true;
        case 1: return false;
        case 2: return LineSwapBytes.get();
        case 3: return device->getDeviceProperties().swapBytesInPrinting();
        default: orvanta::throwInvalidProperty("SwapBytesMode");
    }
}

// Only LineLength x LineNumber bytes go: a longer LineData would make the register read the
// surplus as lines of its own. A range that ends past the buffer is refused here rather than
// half loaded.
void classic_interface::Impl::LoadGraphics512() {
    const std::int32_t type = GraphBufferType.get();
    if (type < 0 || type >= static_cast<std::int32_t>(kGraphicsBuffers.size()))
        orvanta::throwInvalidProperty("GraphBufferType");
    const GraphicsBuffer& buffer = kGraphicsBuffers[static_cast<std::size_t>(type)];
    const std::int32_t length = LineLength.get();
    if (length < 1 || length > buffer.maxLineLength) orvanta::throwInvalidProperty("LineLength");
    const std::int32_t first = FirstLineNumber.get();
    if (first < 1 || first > buffer.lineCount) orvanta::throwInvalidProperty("FirstLineNumber");
    const std::int32_t count = LineNumber.get();
    if (count < 0 || count > buffer.lineCount || first + count - 1 > buffer.lineCount)
        orvanta::throwInvalidProperty("LineNumber");
    const std::string& data = LineData.get();
    const std::size_t size = static_cast<std::size_t>(length) * static_cast<std::size_t>(count);
    if (data.size() < size) orvanta::throwInvalidProperty("LineData");
    const std::vector<std::uint8_t> lines(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    updateOperatorNumber(device->nativePrinter()->loadGraphics512(
        static_cast<std::uint8_t>(length), static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count),
        static_cast<std::uint8_t>(type), lines));
}

void classic_interface::Impl::LoadImage() {
    const auto minimum = static_cast<std::int8_t>(device->getDeviceProperties().getFirstDrawLine());
    if (FirstLineNumber.get() < minimum) {
        logger->warn("FirstLineNumber line is incorrect: {}, setting to minimal: {}", FirstLineNumber.get(), minimum);
        FirstLineNumber.set(minimum);
    }
    const std::uint16_t first = orvanta::checkedWordProperty(FirstLineNumber, "FirstLineNumber");
    const std::uint8_t alignment = CenterImage.get() ? kCentred : kLeft;
    LastLineNumber.set(device->loadImage(FileName.get(), kPictureBuffer, first, alignment));
    // Only to see that the register answers normally after the upload.
    updateOperatorNumber(device->nativePrinter()->readShortStatus());
}

void classic_interface::Impl::PrintGraphics512() {
    const auto horizontal = static_cast<std::uint8_t>(orvanta::checkedRange0To6(HorizScale.get(), "HorizScale"));
    const std::uint8_t vertical = orvanta::checkedByteProperty(VertScale, "VertScale");
    const std::uint16_t last = orvanta::checkedWordProperty(LastLineNumber, "LastLineNumber");
    const std::uint16_t first = orvanta::checkedWordProperty(FirstLineNumber, "FirstLineNumber");
    updateOperatorNumber(device->nativePrinter()->printGraphics512(first, last, vertical, horizontal, printFlags()));
}

// The register prints whichever buffer its model has: the 512 buffer unscaled, or the
// classic one.
void classic_interface::Impl::Draw() {
    const std::uint16_t first = orvanta::checkedWordProperty(FirstLineNumber, "FirstLineNumber");
    const std::uint16_t last = orvanta::checkedWordProperty(LastLineNumber, "LastLineNumber");
    const std::uint8_t flags = printFlags();
    auto& printer = device->nativePrinter();
    if (device->getDeviceProperties().hasScaledGraphics512())
        updateOperatorNumber(printer->printGraphics512(first, last, 1, 1, flags));
    else
        updateOperatorNumber(printer->printGraphicsEx(first, last, flags));
}

void classic_interface::Impl::PrintLine() {
    const std::uint8_t flags = printFlags();
    const std::string& data = LineData.get();
    std::vector<std::uint8_t> line(data.begin(), data.end());
    if (needSwapBytes())
        for (auto& byte : line) byte = orvanta::reverseBits(byte);
    updateOperatorNumber(device->nativePrinter()->printBarcodeLine(static_cast<std::uint16_t>(LineNumber.get()), flags, line));
}
