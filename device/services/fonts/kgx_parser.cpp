/*
 * Decodes a KGX font held in memory and turns it into glyph upload commands. The constructor takes
 * over the bytes, reads the header from them and only logs a bad header or size, so a rejected
 * font still yields a usable object. The size arithmetic and the command building both start from
 * that header and give zero or an empty list without it.
 */
#include "device/services/fonts/kgx_parser.hpp"

#include <cstring>

#include "device/protocol/service_commands.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

constexpr char kMagic[] = "KGX";

spdlog::logger& kgxLog() {
    static const auto logger = ventrix::getLogger("KGXParser");
    return *logger;
}

// Little-endian: bytes 0x18 0x01 give 0x0118 = 280. There is no bounds check, so the caller must
// have made sure that `at + 1` lies inside the vector.
std::uint16_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::optional<KGXParser::Header> readHeader(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < KGXParser::kHeaderSize) return std::nullopt;
    // The magic is read as a text of at most three characters: a zero byte ends it early.
    const auto* magic = reinterpret_cast<const char*>(bytes.data());
    if (strnlen(magic, 3) != 3 || std::memcmp(magic, kMagic, 3) != 0) return std::nullopt;
    return KGXParser::Header{bytes[3], bytes[4], word(bytes, 5), word(bytes, 7)};
}

}  // namespace

// `bytes_` is declared before `header_`, so it is already filled when `readHeader` reads it;
// swapping the two members would parse an empty vector.
KGXParser::KGXParser(std::vector<std::uint8_t>&& bytes) : bytes_(std::move(bytes)), header_(readHeader(bytes_)) {
    if (!header_) {
        kgxLog().error("invalid kgx header");
        return;
    }
    if (bytes_.size() != expectedSize()) {
        kgxLog().error("KGX data does not met expected size, current: {}, expected {}", bytes_.size(), expectedSize());
        return;
    }
    kgxLog().info(
        "KGX font looks valid!\n    version: {}\n    glyphs number: {}\n    glyph width: {}\n    glyph height: {}\n"
        "    glyph bytes: {}\n    total font bytes: {}\n",
        header_->version, header_->glyphCount, header_->glyphWidth, header_->glyphHeight, glyphBytes(),
        expectedSize());
}

// In 32 bits, so that the size check and the glyph command's own rule count the same bytes
// (a wide glyph's row count times its height no longer wraps at 8 or 16 bits).
std::uint32_t KGXParser::glyphBytes() const noexcept {
    if (!header_) return 0;
    // Each row is rounded up to whole bytes: 12 x 24 dots take (12 + 7) / 8 = 2 bytes per row, 48
    // in all.
    return (std::uint32_t{header_->glyphWidth} + 7) / 8 * header_->glyphHeight;
}

std::uint64_t KGXParser::expectedSize() const noexcept {
    if (!header_) return 0;
    // The extra 1 is the character code before each bitmap: two glyphs of 48 bytes give 9 + 2 * 49
    // = 107. The largest header values pass 32 bits, hence the 64-bit product.
    return kHeaderSize + std::uint64_t{header_->glyphCount} * (std::uint64_t{glyphBytes()} + 1);
}

const KGXParser::Commands& KGXParser::glyphCommands() {
    if (built_) return commands_;
    built_ = true;
    // This check keeps every read of the loop below inside `bytes_`, which has no bounds checks of
    // its own.
    if (!header_ || bytes_.size() < expectedSize()) return commands_;
    std::size_t position = kHeaderSize;
    for (unsigned glyph = 0; glyph < header_->glyphCount; ++glyph) {
        const std::uint8_t code = bytes_[position];
        const auto bitmap = bytes_.begin() + static_cast<std::ptrdiff_t>(position + 1);
        commands_.push_back(std::make_unique<PutCustomFontGlyphCommand>(
            code, header_->glyphWidth, header_->glyphHeight,
            std::vector<std::uint8_t>(bitmap, bitmap + static_cast<std::ptrdiff_t>(glyphBytes()))));
        position += 1 + glyphBytes();
    }
    return commands_;
}

}  // namespace orvanta
