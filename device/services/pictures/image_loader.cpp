// The device object's picture upload into the register's graphics buffer.
#include <algorithm>
#include <limits>

#include "device/protocol/bits.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/services/pictures/picture_file.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

// Registers without the 512-dot graphics have a buffer of 1200 lines of 320 dots.
constexpr pictures::PictureLimits kClassicBuffer{320, 1200};
constexpr std::size_t kLinesPerUpload = 3;
// Command code, password and the fields before the dots: 0x4E has the line length, first
// line, line count and buffer kind, 0xC4 the first line.
constexpr std::size_t kHead512 = 1 + 4 + 1 + 2 + 2 + 1;
constexpr std::size_t kHeadClassic = 1 + 4 + 2;
// What the byte framing's one length byte can say about a command.
constexpr std::size_t kByteFramingLimit = 255;

pictures::PictureLimits limitsOf(const DeviceProperties& properties) {
    if (!properties.hasScaledGraphics512()) return kClassicBuffer;
    return {properties.getMaxDrawLineWidth512() * 8U, properties.getMaxDrawLineCount512()};
}

std::uint32_t offsetOf(std::uint8_t alignment, std::uint32_t lineDots, std::uint32_t width) {
    if (alignment == 0) return 0;
    if (alignment == 2) return lineDots - width;
    return (lineDots - width) / 2;
}

}  // namespace

std::uint16_t ZelmorFiscalPrinter::loadImage(const std::string& fileName, std::uint8_t bufferKind,
                                             std::uint16_t firstLine, std::uint8_t alignment) {
    static const auto log = ventrix::getLogger("orvanta::ZelmorFiscalPrinter::loadImage");
    ventrix::applyDiagnosticLevel(*log);
    const DeviceProperties& properties = getDeviceProperties();
    const bool scaled = properties.hasScaledGraphics512();
    const pictures::PictureLimits limits = limitsOf(properties);
    if (firstLine < properties.getFirstDrawLine()) {
        log->warn("passed first graphics line incorrect: {}, setting to minimal: {}", firstLine,
                  properties.getFirstDrawLine());
        firstLine = properties.getFirstDrawLine();
    }
    const pictures::DotPicture picture = pictures::readPicture(fileName, limits);
    const std::uint32_t height = picture.height();
    if (firstLine < limits.maxHeight && limits.maxHeight - firstLine < height)
        throw pictures::invalidPicture(fmt::format(
            "not enough space in printer buffer for image, {} lines does not fit", limits.maxHeight - firstLine));

    // Three lines a command unless the register or the byte framing takes fewer.
    const std::size_t lineBytes = limits.maxWidth / 8;
    std::size_t commandLimit = properties.getMaxCmdLength() != 0 ? properties.getMaxCmdLength()
                                                                  : std::numeric_limits<std::size_t>::max();
    if (dynamic_cast<ProtocolV1*>(printer_->getProtocol().get()) != nullptr)
        commandLimit = std::min(commandLimit, kByteFramingLimit);
    const std::size_t head = scaled ? kHead512 : kHeadClassic;
    const std::size_t perUpload = commandLimit > head ? std::min(kLinesPerUpload, (commandLimit - head) / lineBytes) : 0;
    if (perUpload == 0) throw BadCommandResultException(kResultInvalidCommand);

    const std::uint32_t offset = offsetOf(alignment, limits.maxWidth, picture.width());
    for (std::uint32_t row = 0; row < height; row += static_cast<std::uint32_t>(perUpload)) {
        const auto lines = static_cast<std::uint16_t>(std::min<std::size_t>(perUpload, height - row));
        std::vector<std::uint8_t> dots(lines * lineBytes, 0);
        for (std::uint16_t k = 0; k < lines; ++k)
            for (std::uint32_t x = 0; x < picture.width(); ++x)
                if (picture.dot(x, row + k)) setBit(dots, k * lineBytes * 8 + offset + x);
        // Built with the first dot in the highest bit; the register takes it in the lowest.
        for (auto& byte : dots) byte = reverseBits(byte);
        const auto first = static_cast<std::uint16_t>(firstLine + row);
        reconnectIfDown();
        const auto answer = scaled ? printer_->loadGraphics512(static_cast<std::uint8_t>(lineBytes), first, lines,
                                                               bufferKind, dots)
                                   : printer_->loadGraphicsEx(first, dots);
        if (answer.result != 0) throw BadCommandResultException(answer.result);
    }
    return static_cast<std::uint16_t>(firstLine + height - 1);
}

}  // namespace orvanta
