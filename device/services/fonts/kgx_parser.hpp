#pragma once
// Custom fonts in KGX files: a nine-byte header (the magic "KGX", a version, the glyph count
// and the glyph width and height in dots, little-endian), then each glyph as the character
// code it replaces followed by its bitmap, whole bytes per row of dots.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "device/protocol/base_command.hpp"

namespace orvanta {

class KGXParser {
public:
    using Commands = std::vector<std::unique_ptr<BaseCommand>>;

    struct Header {
        std::uint8_t version = 0;
        std::uint8_t glyphCount = 0;
        std::uint16_t glyphWidth = 0;
        std::uint16_t glyphHeight = 0;
    };
    static constexpr std::size_t kHeaderSize = 9;

    // Reads the header and checks the size; never fails, only logs what is wrong.
    explicit KGXParser(std::vector<std::uint8_t>&& bytes);

    // One glyph upload per glyph, built at the first call. Empty without a header or when the
    // file is shorter than its glyphs; bytes after the last glyph are ignored.
    const Commands& glyphCommands();

    const std::optional<Header>& header() const noexcept { return header_; }
    // ceil(width / 8) x height: what the glyph command itself requires of a bitmap.
    std::uint32_t glyphBytes() const noexcept;
    std::uint64_t expectedSize() const noexcept;

private:
    std::vector<std::uint8_t> bytes_;
    std::optional<Header> header_;
    Commands commands_;
    bool built_ = false;
};

}  // namespace orvanta
