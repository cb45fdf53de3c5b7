// The register's fonts: the metrics of a built-in one, and a custom font loaded glyph by
// glyph (from a KGX file or from properties), dropped again or identified by its digest.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/fonts/kgx_parser.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

constexpr std::int32_t kNoFileSize = -8;
// No packet can carry a glyph with more than 65535 bitmap bytes, so no KGX file of 255 such
// glyphs is larger than this; anything larger is refused before it is read into memory.
constexpr std::uintmax_t kLargestKgxFile = orvanta::KGXParser::kHeaderSize + 255 * (std::uintmax_t{0xFFFF} + 1);

// The service requests of the custom font, password bytes zero.
const std::vector<std::uint8_t> kResetFontRequest{0xFE, 0x0A, 0x00, 0x00, 0x00, 0x00};
const std::vector<std::uint8_t> kFontHashRequest{0xFE, 0x09, 0x00, 0x00, 0x00, 0x00};

// A missing, unreadable or empty file has no size; a directory or a device is no font file.
std::vector<std::uint8_t> readFontFile(const std::string& name) {
    const auto unreadable = [] { return orvanta::BadCommandResultException(kNoFileSize, "unable o get file size"); };
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) throw unreadable();
    const std::uintmax_t size = std::filesystem::file_size(name, error);
    if (error || size == 0) throw unreadable();
    if (size > kLargestKgxFile) orvanta::throwInvalidProperty("FileName");
    std::ifstream file(name, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) throw unreadable();
    return bytes;
}

// A glyph the protocol would refuse unsent (a bitmap of the wrong length) fails with that
// code here, without asking the register for the text of a result it never gave.
void sendGlyph(classic_interface::Impl& impl, const orvanta::BaseCommand& glyph) {
    auto& protocol = impl.device->nativePrinter()->getProtocol();
    if (!glyph.isValid(&protocol->context())) throw orvanta::BadCommandResultException(orvanta::kResultInvalidCommand);
    impl.processResult(protocol->send<orvanta::BaseResponse>(glyph));
}

}  // namespace

void classic_interface::Impl::GetFontMetrics() {
    const std::uint8_t font = orvanta::checkedByteProperty(FontType, "FontType");
    const auto answer = device->nativePrinter()->readFontParametrs(font);
    processResult(answer);
    PrintWidth.set(answer.printWidth);
    CharWidth.set(answer.charWidth);
    CharHeight.set(answer.charHeight);
    FontCount.set(answer.fontCount);
}

// Glyph after glyph; the first refusal ends the load, and the glyphs sent before it stay in
// the register.
void classic_interface::Impl::LoadFont() {
    orvanta::KGXParser parser(readFontFile(FileName.get()));
    const auto& glyphs = parser.glyphCommands();
    if (glyphs.empty()) orvanta::throwInvalidProperty("FileName");
    for (const auto& glyph : glyphs) sendGlyph(*this, *glyph);
}

void classic_interface::Impl::LoadFontSymbol() {
    const std::uint8_t code = orvanta::checkedByteProperty(SymbolCode, "SymbolCode");
    const std::uint16_t width = orvanta::checkedWordProperty(SymbolWidth, "SymbolWidth");
    const std::uint16_t height = orvanta::checkedWordProperty(SymbolHeight, "SymbolHeight");
    sendGlyph(*this, orvanta::PutCustomFontGlyphCommand(code, width, height, BlockData.get()));
}

void classic_interface::Impl::ResetFont() { processResult(device->nativePrinter()->protocolRider(kResetFontRequest)); }

// A register that holds no custom font answers without a digest; FontHashHex then keeps the
// last one read.
void classic_interface::Impl::ReadFontHash() {
    const auto answer = device->nativePrinter()->protocolRider(kFontHashRequest);
    processResult(answer);
    if (!answer.data.empty()) FontHashHex.set(ventrix::toHexString(answer.data, true, false));
}
