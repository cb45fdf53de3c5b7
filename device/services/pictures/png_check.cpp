#include "device/services/pictures/png_check.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/crc.hpp>

namespace orvanta::pictures {

namespace {

// libpng refuses a chunk longer than this, the picture's rows included.
constexpr std::uint32_t kLongestChunk = 8000000;
constexpr std::size_t kPaletteEntries = 256;
constexpr std::uint8_t kLastFilter = 4;
// A deflate match reaches at most this far back; a stream declaring this window cannot ask for
// more than the window holds.
constexpr std::uint64_t kLargestWindow = 32768;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

bool readExactly(std::FILE* file, std::uint8_t* out, std::size_t size) { return std::fread(out, 1, size, file) == size; }

using ChunkType = std::array<char, 4>;
constexpr ChunkType kHeader{'I', 'H', 'D', 'R'};
constexpr ChunkType kPalette{'P', 'L', 'T', 'E'};
constexpr ChunkType kData{'I', 'D', 'A', 'T'};
constexpr ChunkType kEnd{'I', 'E', 'N', 'D'};

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// An upper-case first letter marks a chunk a reader must understand.
bool critical(const ChunkType& type) { return type[0] >= 'A' && type[0] <= 'Z'; }

struct ColourKind {
    std::uint8_t type;
    std::uint8_t channels;
    std::uint8_t depths;  // bit n: a depth of 2^n bits
};
constexpr std::array<ColourKind, 5> kColourKinds{{
    {0, 1, 0b11111},  // grey: 1, 2, 4, 8, 16
    {2, 3, 0b11000},  // RGB: 8, 16
    {3, 1, 0b01111},  // palette: 1, 2, 4, 8
    {4, 2, 0b11000},  // grey and alpha: 8, 16
    {6, 4, 0b11000},  // RGBA: 8, 16
}};
constexpr std::uint8_t kPaletteColours = 3;

// Rows of one interlace pass: each a filter byte and `bytes` of pixels.
struct RowRun {
    std::uint64_t bytes;
    std::uint64_t rows;
};

struct Pass {
    std::uint32_t x0, dx, y0, dy;
};
constexpr std::array<Pass, 1> kPlain{{{0, 1, 0, 1}}};
constexpr std::array<Pass, 7> kAdam7{{{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}}};

std::uint64_t samplesOf(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
    return size > start ? (std::uint64_t{size} - start + step - 1) / step : 0;
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 0;
    const ColourKind* kind = nullptr;
    bool interlaced = false;

    bool palette() const { return kind->type == kPaletteColours; }
    bool grey() const { return (kind->type & 2) == 0; }

    // A pass with no pixel across or down has no rows at all, not even filter bytes.
    std::vector<RowRun> rowRuns() const {
        std::vector<RowRun> runs;
        const auto add = [&](const auto& passes) {
            for (const Pass& p : passes) {
                const std::uint64_t across = samplesOf(width, p.x0, p.dx);
                const std::uint64_t down = samplesOf(height, p.y0, p.dy);
                if (across > 0 && down > 0) runs.push_back({(across * kind->channels * depth + 7) / 8, down});
            }
        };
        if (interlaced) add(kAdam7);
        else add(kPlain);
        return runs;
    }
};

std::optional<Header> headerOf(const std::array<std::uint8_t, 13>& d) {
    Header h;
    h.width = be32(d.data());
    h.height = be32(d.data() + 4);
    h.depth = d[8];
    const auto kind = std::find_if(kColourKinds.begin(), kColourKinds.end(), [&](const ColourKind& k) { return k.type == d[9]; });
    if (kind == kColourKinds.end()) return std::nullopt;
    static constexpr std::array<std::uint8_t, 5> kDepths{1, 2, 4, 8, 16};
    const auto depth = std::find(kDepths.begin(), kDepths.end(), h.depth);
    if (depth == kDepths.end() || (kind->depths >> (depth - kDepths.begin()) & 1U) == 0) return std::nullopt;
    // Compression and filter method 0 are the only ones; interlacing none or Adam7.
    if (d[10] != 0 || d[11] != 0 || d[12] > 1) return std::nullopt;
    h.kind = &*kind;
    h.interlaced = d[12] == 1;
    return h;
}

// The image data inflated to at most the size the header implies, chunk by chunk.
class ImageData {
public:
    explicit ImageData(const Header& header) : runs_(header.rowRuns()) {
        std::uint64_t size = 0;
        for (const RowRun& run : runs_) size += run.rows * (1 + run.bytes);
        // One byte more than the rows: room to see a stream that would go on.
        bytes_.resize(size + 1);
        // The window the stream declares, as libpng uses it.
        initialised_ = inflateInit2(&stream_, 0) == Z_OK;
        ok_ = initialised_;
    }
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;
    ~ImageData() {
        if (initialised_) inflateEnd(&stream_);
    }

    // False when the data cannot be the image's rows: not inflating, more than the rows, or
    // more after the stream's end.
    bool feed(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return ok_;
        if (!started_) {
            started_ = true;
            // A stream declaring a smaller window than its data is inflated a byte at a time:
            // libpng inflates row by row and so reaches no further back than that window,
            // while one large call would reach back over its own output too.
            const std::uint64_t window = std::uint64_t{1} << ((data[0] >> 4) + 8);
            byteByByte_ = window < kLargestWindow && window < bytes_.size() - 1;
        }
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        while (ok_ && stream_.avail_in > 0) {
            if (ended_) return ok_ = false;
            const std::size_t done = stream_.total_out;
            stream_.next_out = bytes_.data() + done;
            stream_.avail_out = byteByByte_ ? 1 : static_cast<uInt>(bytes_.size() - done);
            const int result = inflate(&stream_, Z_NO_FLUSH);
            ended_ = result == Z_STREAM_END;
            ok_ = (result == Z_OK || ended_) && stream_.total_out < bytes_.size();
        }
        return ok_;
    }

    // The stream ended with exactly the rows, each with a filter libpng knows.
    bool complete() const {
        if (!ok_ || !ended_ || stream_.total_out != bytes_.size() - 1) return false;
        std::size_t at = 0;
        for (const RowRun& run : runs_)
            for (std::uint64_t row = 0; row < run.rows; ++row, at += 1 + run.bytes)
                if (bytes_[at] > kLastFilter) return false;
        return true;
    }

private:
    std::vector<RowRun> runs_;
    std::vector<std::uint8_t> bytes_;
    z_stream stream_{};
    bool initialised_ = false;
    bool ok_ = false;
    bool started_ = false;
    bool byteByByte_ = false;
    bool ended_ = false;
};

// The chunks in the order libpng takes them.
class ChunkOrder {
public:
    ChunkOrder(const std::string& name, const PictureLimits& limits) : name_(name), limits_(limits) {}

    // Before a chunk's data: whether it may come here, at this length.
    void begin(const ChunkType& type, std::uint32_t length) {
        const bool known = type == kHeader || type == kPalette || type == kData || type == kEnd;
        if (length > kLongestChunk || !std::all_of(type.begin(), type.end(), letter) || (critical(type) && !known))
            refuse();
        if (!header_ != (type == kHeader)) refuse();  // the header first, and only there
        if (type == kHeader && length != 13) refuse();
        if (type == kPalette && (palette_ || dataSeen_ || header_->grey() || length == 0 || length % 3 != 0 ||
                                 length / 3 > kPaletteEntries))
            refuse();
        if (type == kData && (dataEnded_ || (header_->palette() && !palette_))) refuse();
        if (type == kEnd && (!dataSeen_ || length != 0)) refuse();
        if (dataSeen_ && type != kData) dataEnded_ = true;
        palette_ = palette_ || type == kPalette;
        dataSeen_ = dataSeen_ || type == kData;
    }

    void header(const std::array<std::uint8_t, 13>& fields) {
        checkPictureSize(be32(fields.data()), be32(fields.data() + 4), name_, limits_);
        header_ = headerOf(fields);
        if (!header_) refuse();
        image_.emplace(*header_);
    }

    void data(const ChunkType& type, const std::uint8_t* bytes, std::size_t size) {
        if (type == kData && !image_->feed(bytes, size)) refuse();
    }

    void end() const {
        if (!image_->complete()) refuse();
    }

    [[noreturn]] void refuse() const { throw invalidPicture(name_); }

private:
    const std::string& name_;
    const PictureLimits& limits_;
    std::optional<Header> header_;
    std::optional<ImageData> image_;
    bool palette_ = false;
    bool dataSeen_ = false;
    bool dataEnded_ = false;
};

}  // namespace

void checkPng(std::FILE* file, const std::string& name, const PictureLimits& limits) {
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ChunkOrder order(name, limits);
    std::array<std::uint8_t, 8> head{};
    if (!readExactly(file, head.data(), head.size()) || head != kSignature) order.refuse();
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        if (!readExactly(file, head.data(), head.size())) order.refuse();
        std::uint32_t left = be32(head.data());
        ChunkType type{};
        std::copy(head.begin() + 4, head.end(), type.begin());
        order.begin(type, left);
        boost::crc_32_type crc;
        crc.process_bytes(head.data() + 4, 4);
        if (type == kHeader) {
            std::array<std::uint8_t, 13> fields{};
            if (!readExactly(file, fields.data(), fields.size())) order.refuse();
            crc.process_bytes(fields.data(), fields.size());
            order.header(fields);
            left = 0;
        }
        while (left > 0) {
            const std::size_t part = std::min<std::size_t>(left, buffer.size());
            if (!readExactly(file, buffer.data(), part)) order.refuse();
            crc.process_bytes(buffer.data(), part);
            order.data(type, buffer.data(), part);
            left -= static_cast<std::uint32_t>(part);
        }
        std::array<std::uint8_t, 4> sum{};
        if (!readExactly(file, sum.data(), sum.size()) || be32(sum.data()) != crc.checksum()) order.refuse();
        if (type == kEnd) break;
    }
    order.end();
    // Nothing after the end chunk.
    if (std::fgetc(file) != EOF) order.refuse();
}

}  // namespace orvanta::pictures
