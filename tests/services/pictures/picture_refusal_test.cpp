// Picture files the upload refuses with code 9 before anything goes to the register, and the
// image library's general loader, with its external programs, never being reached.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/picture_files.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta::test {
namespace {

// Builds broken picture files, has the device load them and expects a refusal with no upload
// command sent. Whole files come from the shared BMP and PNG writers and are then damaged by
// cut(), patched() and twoHeaders(); broken PNG layouts are put together from header(), data() and
// other chunks by png(). A case in kCases holds a function that writes its file when its test
// runs. The last pair of tests loads unreadable names in a child process whose PATH leads to stub
// programs, and the parent then looks for traces of them.
constexpr std::uint64_t kBuffer512Flag = 1ULL << 42;

// One black dot on white, so a palette of just the colours in use has two entries. Width and
// height must be at least 1, since p[0][0] is set unchecked.
Pixels plain(std::uint32_t width, std::uint32_t height) {
    Pixels p(height, std::vector<Pixel>(width, Pixel{255, 255, 255}));
    p[0][0] = Pixel{0, 0, 0};
    return p;
}

// drop must not exceed the size, or the unsigned difference wraps to a huge length. Cutting 48
// bytes from a 4x4 BMP of 24 bits takes its four 12-byte rows and leaves the headers alone.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// A BMP header field overwritten.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    // Lowest byte first, and four bytes whatever the field's width, so at + 3 must lie in the
    // file. The depth at 0x1C has only two bytes: writing 25 there also puts zeros into the low
    // half of the compression field at 0x1E, which is zero in an uncompressed BMP anyway.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// A PNG whose header chunk (signature, then 25 bytes) comes twice, its checksum intact.
std::vector<std::uint8_t> twoHeaders(std::vector<std::uint8_t> bytes) {
    // The 25 bytes are length 4, type 4, data 13 and checksum 4, so the chunk ends at 8 + 25 = 33.
    // It is copied out first because a vector must not be given its own elements as the range to
    // insert.
    const std::vector<std::uint8_t> header(bytes.begin() + 8, bytes.begin() + 33);
    bytes.insert(bytes.begin() + 33, header.begin(), header.end());
    return bytes;
}

// A 4x4 PNG put together chunk by chunk, so that each case breaks one rule of its layout.
using Bytes = std::vector<std::uint8_t>;

// The defaults describe a valid 4x4 picture of 8-bit grey, so a case names just the value it
// breaks. Compression comes last here though it stands before interlace in the chunk: header(8, 0,
// 2) breaks the interlace, header(8, 0, 0, 1) the compression.
Bytes header(std::uint8_t depth = 8, std::uint8_t colourType = 0, std::uint8_t interlace = 0, std::uint8_t compression = 0) {
    return pngChunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 4, depth, colourType, compression, 0, interlace});
}
// Rows of four one-byte pixels (grey or palette index 0), each after its filter byte.
Bytes rows(std::size_t count, std::uint8_t filter = 0) {
    // rows(4) gives 4 * 5 = 20 bytes, what a 4x4 picture needs; rows(3) and rows(5) miss that by
    // one row, and rows(4, 5) uses a filter number past the last one PNG defines, 4.
    Bytes raw;
    for (std::size_t i = 0; i < count; ++i) raw.insert(raw.end(), {filter, 0, 255, 255, 255});
    return raw;
}
Bytes data(const Bytes& raw = rows(4)) { return pngChunk("IDAT", deflated(raw)); }
const Bytes kPaletteChunk = pngChunk("PLTE", {0, 0, 0, 255, 255, 255});
// A lower-case first letter marks a chunk a reader may skip, so its place decides: around the data
// it is fine, while before the header, between two data chunks or after the end it makes the file
// invalid.
const Bytes kText = pngChunk("tEXt", {'a', 0, 'b'});
const Bytes kEnd = pngChunk("IEND", {});

Bytes png(std::initializer_list<Bytes> chunks) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// The image data cut into two chunks.
std::pair<Bytes, Bytes> dataInTwo() {
    // The cut falls inside the deflate stream, so neither half can be unpacked by itself. Side by
    // side the two chunks are valid; PngDataApart puts a text chunk between them.
    const Bytes stream = deflated(rows(4));
    const auto half = stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2);
    return {pngChunk("IDAT", Bytes(stream.begin(), half)), pngChunk("IDAT", Bytes(half, stream.end()))};
}

// make runs inside the test, with that test's own directory, so building the table touches no
// files. name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
struct RefusalCase {
    const char* name;
    // Writes what the case needs into the directory and gives the name to load.
    std::function<std::string(const testsupport::TempDir&)> make;
    // The message after "Invalid bmp file: "; empty: the name itself.
    std::string detail;
    std::uint16_t firstLine = 1;
};

std::string written(const testsupport::TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeFile(dir.file(name), bytes);
    return dir.file(name);
}

// UnknownExtension, NoExtension and CompressedName carry a whole BMP, so the name alone can be the
// ground for refusing them. The size limits are missed by one: 321 dots on 320, 1201 lines on
// 1200. Opening a pipe to read it normally blocks until a writer comes, so a loader that did so
// before looking at the kind of file would hang in the Pipe case instead of failing.
const RefusalCase kCases[] = {
    {"WiderThanTheLine", [](auto& d) { return written(d, "w.bmp", bmpBytes(plain(321, 10), 24)); },
     "too large 321x10, max 320x1200"},
    {"HigherThanTheBuffer", [](auto& d) { return written(d, "h.png", pngBytes(plain(10, 1201), PngKind::Grey)); },
     "too large 10x1201, max 320x1200"},
    {"NoSpaceLeft", [](auto& d) { return written(d, "s.bmp", bmpBytes(plain(10, 10), 1)); },
     "not enough space in printer buffer for image, 5 lines does not fit", 1195},
    {"EmptyFile", [](auto& d) { return written(d, "e.bmp", {}); }, ""},
    {"UnknownExtension", [](auto& d) { return written(d, "p.jpg", bmpBytes(plain(4, 4), 24)); }, ""},
    {"NoExtension", [](auto& d) { return written(d, "picture", bmpBytes(plain(4, 4), 24)); }, ""},
    {"CompressedName", [](auto& d) { return written(d, "p.bmp.gz", bmpBytes(plain(4, 4), 24)); }, ""},
    {"HttpAddress", [](auto&) { return std::string("http://127.0.0.1:9/p.bmp"); }, ""},
    {"FileAddress", [](auto& d) { return "file://" + written(d, "f.png", pngBytes(plain(4, 4), PngKind::Grey)); }, ""},
    {"PngBytesNamedBmp", [](auto& d) { return written(d, "png.bmp", pngBytes(plain(4, 4), PngKind::Rgba)); }, ""},
    {"BmpBytesNamedPng", [](auto& d) { return written(d, "bmp.png", bmpBytes(plain(4, 4), 24)); }, ""},
    {"TruncatedBmp", [](auto& d) { return written(d, "t.bmp", cut(bmpBytes(plain(30, 30), 24), 10)); }, ""},
    {"SecondPngHeader", [](auto& d) { return written(d, "two.png", twoHeaders(pngBytes(plain(4, 4), PngKind::Grey))); }, ""},
    {"PngHeaderNotFirst", [](auto& d) { return written(d, "hf.png", png({kText, header(), data(), kEnd})); }, ""},
    {"PngUnknownCriticalChunk", [](auto& d) { return written(d, "cc.png", png({header(), pngChunk("ABCD", {1}), data(), kEnd})); }, ""},
    {"PngBadChunkName", [](auto& d) { return written(d, "cn.png", png({header(), pngChunk("ab1d", {1}), data(), kEnd})); }, ""},
    {"PngUnknownDepth", [](auto& d) { return written(d, "ud.png", png({header(3), data(), kEnd})); }, ""},
    {"PngDepthOfNoColourKind", [](auto& d) { return written(d, "dk.png", png({header(4, 2), data(), kEnd})); }, ""},
    {"PngUnknownColourKind", [](auto& d) { return written(d, "ck.png", png({header(8, 5), data(), kEnd})); }, ""},
    {"PngUnknownInterlace", [](auto& d) { return written(d, "ui.png", png({header(8, 0, 2), data(), kEnd})); }, ""},
    {"PngUnknownCompression", [](auto& d) { return written(d, "uc.png", png({header(8, 0, 0, 1), data(), kEnd})); }, ""},
    {"PngPaletteInGrey", [](auto& d) { return written(d, "pg.png", png({header(), kPaletteChunk, data(), kEnd})); }, ""},
    {"PngPaletteMissing", [](auto& d) { return written(d, "pm.png", png({header(8, 3), data(), kEnd})); }, ""},
    {"PngSecondPalette", [](auto& d) { return written(d, "p2.png", png({header(8, 3), kPaletteChunk, kPaletteChunk, data(), kEnd})); }, ""},
    {"PngPaletteAfterData", [](auto& d) { return written(d, "pa.png", png({header(8, 3), data(), kPaletteChunk, kEnd})); }, ""},
    {"PngPaletteOfBrokenLength", [](auto& d) { return written(d, "pl.png", png({header(8, 3), pngChunk("PLTE", {0, 0, 0, 255}), data(), kEnd})); }, ""},
    {"PngDataApart", [](auto& d) { const auto [a, b] = dataInTwo(); return written(d, "da.png", png({header(), a, kText, b, kEnd})); }, ""},
    {"PngNoData", [](auto& d) { return written(d, "nd.png", png({header(), kEnd})); }, ""},
    {"PngChunkAfterEnd", [](auto& d) { return written(d, "ae.png", png({header(), data(), kEnd, kText})); }, ""},
    {"PngRowMissing", [](auto& d) { return written(d, "rm.png", png({header(), data(rows(3)), kEnd})); }, ""},
    {"PngRowTooMany", [](auto& d) { return written(d, "rt.png", png({header(), data(rows(5)), kEnd})); }, ""},
    {"PngUnknownFilter", [](auto& d) { return written(d, "uf.png", png({header(), data(rows(4, 5)), kEnd})); }, ""},
    {"PngDataNotDeflated", [](auto& d) { return written(d, "dn.png", png({header(), pngChunk("IDAT", rows(4)), kEnd})); }, ""},
    {"PngDataStreamCut", [](auto& d) { return written(d, "sc.png", png({header(), pngChunk("IDAT", cut(deflated(rows(4)), 4)), kEnd})); }, ""},
    {"TruncatedPng", [](auto& d) { return written(d, "t.png", cut(pngBytes(plain(30, 30), PngKind::Rgba), 20)); }, ""},
    {"BmpHeaderAlone", [](auto& d) { return written(d, "hd.bmp", cut(bmpBytes(plain(4, 4), 24), 48)); }, ""},
    {"RunLengthBmp", [](auto& d) { return written(d, "rle.bmp", patched(bmpBytes(plain(4, 4), 8), 0x1E, 1)); }, ""},
    {"PaletteLargerThanTheDepth", [](auto& d) { return written(d, "pal.bmp", patched(bmpBytes(plain(4, 4), 8), 0x2E, 257)); }, ""},
    // Two colours in the pixels, one in the palette.
    {"IndexPastThePalette", [](auto& d) { return written(d, "ix.bmp", patched(bmpBytes(plain(4, 4), 8, BmpPalette::Used), 0x2E, 1)); }, ""},
    {"TruncatedPaletteBmp", [](auto& d) { return written(d, "tp.bmp", cut(bmpBytes(plain(4, 4), 8, BmpPalette::Used), 1)); }, ""},
    {"Truncated16BitBmp", [](auto& d) { return written(d, "t16.bmp", cut(bmp16Bytes(plain(5, 5), Bmp16::Rgb565Masks), 1)); }, ""},
    // The header whole, the masks after it cut at six of their twelve bytes.
    {"MasksPastTheEnd", [](auto& d) { return written(d, "me.bmp", cut(bmp16Bytes(plain(4, 4), Bmp16::Rgb555Masks), 32 + 6)); }, ""},
    {"MasksOfTwentyFourBits", [](auto& d) { return written(d, "m24.bmp", patched(bmpBytes(plain(4, 4), 24), 0x1E, 3)); }, ""},
    {"MaskOfScatteredBits", [](auto& d) { return written(d, "ms.bmp", patched(bmp16Bytes(plain(4, 4), Bmp16::Rgb555Masks), 0x36, 0x5555)); }, ""},
    {"MaskPastThePixel", [](auto& d) { return written(d, "mp.bmp", patched(bmp16Bytes(plain(4, 4), Bmp16::Rgb555Masks), 0x3A, 0x1F000)); }, ""},
    {"UnknownDepth", [](auto& d) { return written(d, "d.bmp", patched(bmpBytes(plain(4, 4), 24), 0x1C, 0x18 + 1)); }, ""},
    {"ZeroWidth", [](auto& d) { return written(d, "z.bmp", patched(bmpBytes(plain(4, 4), 24), 0x12, 0)); }, ""},
    {"Missing", [](auto& d) { return d.file("missing.bmp"); }, ""},
    {"Directory", [](auto& d) { std::filesystem::create_directory(d.file("dir.bmp")); return d.file("dir.bmp"); }, ""},
    {"Pipe", [](auto& d) { ::mkfifo(d.file("fifo.png").c_str(), 0600); return d.file("fifo.png"); }, ""},
};

// Instantiated, these tests belong to the suite Files/PictureRefusal, which is why the plain test
// below may use the name PictureRefusal without mixing two fixtures in one suite.
class PictureRefusal : public testing::TestWithParam<RefusalCase> {};

// The file the PNG cases break, whole: grey and palette, the data in one chunk or two, other
// chunks around it.
TEST(PictureRefusal, TheAssembledPngsLoad) {
    // If the chunk helpers themselves were faulty, the broken PNGs would be refused for the wrong
    // reason and their cases would still pass. Loading the unbroken arrangements rules that out.
    testsupport::TempDir dir;
    const auto [a, b] = dataInTwo();
    for (const Bytes& bytes : {png({header(), data(), kEnd}), png({header(8, 3), kPaletteChunk, data(), kEnd}),
                               png({header(), kText, a, b, kText, kEnd})}) {
        EmulatedDevice reg;
        auto device = reg.makeDevice();
        ASSERT_EQ(device->nativePrinter()->connect().result, 0);
        EXPECT_EQ(device->loadImage(written(dir, "good.png", bytes), 1, 1, 1), 4);
    }
}

TEST_P(PictureRefusal, FailsWithCodeNineAndUploadsNothing) {
    const RefusalCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string name = c.make(dir);
    EmulatedDevice reg;
    // The limits in the expected messages, 320x1200, are those of the classic buffer, so the
    // 512-dot one is switched off before connecting.
    reg.emulator().model().with([](emu::RegisterState& s) { s.model.flags &= ~kBuffer512Flag; });
    auto device = reg.makeDevice();
    ASSERT_EQ(device->nativePrinter()->connect().result, 0);
    try {
        device->loadImage(name, 1, c.firstLine, 1);
        ADD_FAILURE() << "loaded";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 9);
        EXPECT_EQ(std::string(e.what()), "Invalid bmp file: " + (c.detail.empty() ? name : c.detail));
    }
    EXPECT_TRUE(reg.requestsOf(0xC4).empty());
    EXPECT_TRUE(reg.requestsOf(0x4E).empty());
}

INSTANTIATE_TEST_SUITE_P(Files, PictureRefusal, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The programs the image library's general loader would start for formats and names it
// cannot read itself.
const char* const kExternalPrograms[] = {"convert", "magick", "gm", "curl", "wget", "dcraw", "medcon",
                                         "xmedcon", "ffmpeg", "gunzip", "gzip", "identify"};

// Runs with PATH holding only stubs of those programs, each leaving a marker when started.
TEST(PictureLoaderPrograms, DISABLED_ChildLoadsEveryKindOfNameWithoutAnyProgram) {
    // Needs PICTURES in the environment, as a std::string cannot be made from a null pointer; the
    // next test sets it when starting this one.
    const std::string pictures = std::getenv("PICTURES");
    EmulatedDevice reg;
    auto device = reg.makeDevice();
    ASSERT_EQ(device->nativePrinter()->connect().result, 0);
    for (const std::string& name :
         {std::string("http://127.0.0.1:9/p.png"), std::string("https://127.0.0.1:9/p.bmp"), pictures + "/p.jpg", pictures + "/p.gif",
          pictures + "/rle.bmp", pictures + "/p.bmp.gz", pictures + "/broken.png", pictures + "/p.cr2"}) {
        SCOPED_TRACE(name);
        try {
            device->loadImage(name, 1, 1, 1);
            ADD_FAILURE() << "loaded";
        } catch (const BadCommandResultException& e) {
            EXPECT_EQ(e.code(), 9);
        }
    }
    // Whole files loading under the same PATH show that the refusals above do not come from the
    // changed environment.
    EXPECT_EQ(device->loadImage(pictures + "/good.png", 1, 1, 1), 4);
    EXPECT_EQ(device->loadImage(pictures + "/good.bmp", 1, 1, 1), 4);
}

TEST(PictureLoaderPrograms, NoExternalProgramIsEverStarted) {
    // Markers get a directory of their own, so that an empty one at the end means no stub ran.
    testsupport::TempDir stubs;
    testsupport::TempDir markers;
    testsupport::TempDir pictures;
    for (const char* program : kExternalPrograms) {
        const std::string path = stubs.file(program);
        // touch is called by its full path because the child's PATH holds nothing but the stubs; a
        // bare name would not be found and no marker would be left.
        const std::string script = "#!/bin/sh\n/usr/bin/touch \"" + markers.file(program) + "\"\nexit 0\n";
        writeFile(path, std::vector<std::uint8_t>(script.begin(), script.end()));
        ::chmod(path.c_str(), 0755);
    }
    const auto bmp = bmpBytes(plain(4, 4), 8);
    writeFile(pictures.file("p.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0});
    writeFile(pictures.file("p.gif"), {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0});
    writeFile(pictures.file("rle.bmp"), patched(bmp, 0x1E, 1));
    writeFile(pictures.file("p.bmp.gz"), bmp);
    // An empty closing chunk takes 12 bytes, 4 each for length, type and checksum, so the file
    // loses exactly its IEND.
    writeFile(pictures.file("broken.png"), cut(pngBytes(plain(4, 4), PngKind::Grey), 12));
    writeFile(pictures.file("p.cr2"), bmp);
    writeFile(pictures.file("good.png"), pngBytes(plain(4, 4), PngKind::Rgba));
    writeFile(pictures.file("good.bmp"), bmp);
    const auto child = testsupport::runChildTest("PictureLoaderPrograms.DISABLED_ChildLoadsEveryKindOfNameWithoutAnyProgram",
                                                 {{"PATH", stubs.path()}, {"PICTURES", pictures.path()}});
    // The child passing is not enough: a program could have been started and the load still have
    // ended in code 9, which only the markers reveal.
    EXPECT_TRUE(child.childTestPassed()) << child.describe();
    EXPECT_TRUE(std::filesystem::is_empty(markers.path())) << "an external program was started";
}

}  // namespace
}  // namespace orvanta::test
