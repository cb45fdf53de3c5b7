// A fiscal-storage document that the storage cuts short of the length its request announced,
// through every classic operation that reads one, against a scripted register in either
// framing: refused with -9 naming both lengths, nothing of it returned or archived; the whole
// document followed by an empty block reads as before.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tests/device/facade/register_link.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;

// Document 7, a receipt of 30 bytes: its number (1040) and a text of 18 letters (1030),
// handed out in blocks of 10, 12 and 8.
constexpr std::uint32_t kDocument = 7;
const std::vector<std::string> kBlocks{"10 04 04 00 07 00 00 00 06 04", "12 00 61 61 61 61 61 61 61 61 61 61",
                                       "61 61 61 61 61 61 61 61"};
const std::string kAnnounced = "FF 3A 00 03 00 1E 00";  // type 3, 30 bytes
// The registration document the archive starts with: its number, 1.
const std::string kRegistration = "10 04 04 00 01 00 00 00";
// The long state, not in data output (mode 2), at 14:05:09 or at the second given: the byte
// framing takes an answer equal to the last one for a copy the register sent again.
std::string longStatus(int second = 9) {
    return "11 00 1E  41 32  0B 0C  01 02 17  01  10 00  00 02  02 00 00  31 30  01 00  01 02 17  1F 0C 17  0E 05 0" +
           std::to_string(second) + "  00  78 56 34 12  05 00  00 08  01 0F  06 05 04 03 02 01";
}

// How the storage hands the document out: the blocks it gives before its empty block, and
// how many bytes they hold.
struct Cut {
    const char* name;
    std::vector<std::string> blocks;
    std::size_t received;  // 30: the whole document
};

const Cut kCuts[] = {
    {"ShortByOneByte", {kBlocks[0], kBlocks[1], "61 61 61 61 61 61 61"}, 29},
    {"ShortByOneBlock", {kBlocks[0], kBlocks[1]}, 22},
    {"ShortToNothing", {}, 0},
    {"Whole", kBlocks, 30},
};

struct Case {
    Framing framing;
    Cut cut;
};

std::string shortText(std::size_t received) {
    return "document 7: the fiscal storage handed out " + std::to_string(received) + " of the 30 bytes it announced";
}

class ShortDocument : public ::testing::TestWithParam<Case> {
protected:
    const Cut& cut() const { return GetParam().cut; }
    bool whole() const { return cut().received == 30; }

    // The register's side of one document's transfer: the request, the blocks, the empty block.
    void scriptTransfer() {
        link.exchange(withPassword("FF 3A", "07 00 00 00"), kAnnounced);
        for (const auto& block : cut().blocks) link.exchange(withPassword("FF 3B"), "FF 3B 00 " + block);
        link.exchange(withPassword("FF 3B"), "FF 3B 00");
    }
    // Connects and puts a device object over the link into the implementation object.
    void connect() {
        link.connect();
        impl.device = std::make_unique<ZelmorFiscalPrinter>(link.takePrinter());
    }
    int run(const char* name, void (Impl::*operation)()) {
        return impl.runOperation(name, [&] { (impl.*operation)(); });
    }
    void expectRefused(int result) {
        EXPECT_EQ(result, -9);
        EXPECT_EQ(impl.ResultCodeDescription.get(), shortText(cut().received));
    }

    RegisterLink link{LinkKind::Tcp4, GetParam().framing};
    Impl impl{"short"};
};

TEST_P(ShortDocument, GetDocumentAsStringReturnsNothingOfIt) {
    link.handshake().exchange(withPassword("11"), longStatus());
    scriptTransfer();
    connect();
    impl.DocumentNumber.store(kDocument);
    impl.StringForPrinting.store("before");
    const int result = run("FNGetDocumentAsString", &Impl::FNGetDocumentAsString);
    if (whole()) {
        EXPECT_EQ(result, 0) << impl.ResultCodeDescription.get();
        EXPECT_NE(impl.StringForPrinting.get().find("aaaaaaaaaaaaaaaaaa"), std::string::npos)
            << impl.StringForPrinting.get();
    } else {
        expectRefused(result);
        EXPECT_EQ(impl.StringForPrinting.get(), "before");
    }
    EXPECT_EQ(link.finish(), "");
}

// The application reads block after block; the answer that ends the document early is refused.
TEST_P(ShortDocument, TlvReadsRefuseTheEndBeforeTheAnnouncedLength) {
    link.handshake();
    scriptTransfer();
    connect();
    impl.DocumentNumber.store(kDocument);
    ASSERT_EQ(run("FNRequestFiscalDocumentTLV", &Impl::FNRequestFiscalDocumentTLV), 0)
        << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.DataLength.get(), 30);
    for (const auto& block : cut().blocks) {
        ASSERT_EQ(run("FNReadFiscalDocumentTLV", &Impl::FNReadFiscalDocumentTLV), 0)
            << impl.ResultCodeDescription.get();
        EXPECT_EQ(impl.TLVData.get(), hexBytes(block));
    }
    const int last = run("FNReadFiscalDocumentTLV", &Impl::FNReadFiscalDocumentTLV);
    if (whole()) {
        EXPECT_EQ(last, 0) << impl.ResultCodeDescription.get();
        EXPECT_TRUE(impl.TLVData.get().empty());
    } else {
        expectRefused(last);
    }
    EXPECT_EQ(link.finish(), "");
}

// The types of the documents in an archive file, in order.
std::vector<std::uint16_t> archivedTypes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 8) return {};
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(file.at(at) | file.at(at + 1) << 8); };
    const std::size_t count = u16(4);
    std::vector<std::uint16_t> types;
    for (std::size_t i = 0; i < count; ++i) types.push_back(u16(8 + 4 * count + u16(8 + 4 * i)));
    return types;
}

TEST_P(ShortDocument, ArchiveItemAddsNothingOfIt) {
    link.handshake()
        .exchange(withPassword("FF 03"), "FF 03 00 1B 0C 1F 1D 01")
        .exchange(withPassword("FF 0E", "01 FF FF"), "FF 0E 00 " + kRegistration)
        .exchange(withPassword("11"), longStatus())
        .exchange(withPassword("11"), longStatus(8));
    scriptTransfer();
    // Only a whole document goes on to ask for its ticket, which the operator has not sent.
    if (whole()) link.exchange(withPassword("FF 3C", "07 00 00 00"), "FF 3C 02");
    connect();
    ASSERT_EQ(run("FNBeginReadArchive", &Impl::FNBeginReadArchive), 0) << impl.ResultCodeDescription.get();
    impl.DocumentNumber.store(kDocument);
    const int result = run("FNReadArchiveItem", &Impl::FNReadArchiveItem);
    if (whole()) {
        EXPECT_EQ(result, 0) << impl.ResultCodeDescription.get();
    } else {
        expectRefused(result);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_short_archive.crpt")).string();
    impl.FileName.store(path);
    ASSERT_EQ(run("FNSaveArchive", &Impl::FNSaveArchive), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(archivedTypes(path), whole() ? (std::vector<std::uint16_t>{1, 3}) : (std::vector<std::uint16_t>{1}));
    std::filesystem::remove(path);
    EXPECT_EQ(link.finish(), "");
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Framing framing : {Framing::V1, Framing::V2})
        for (const Cut& cut : kCuts) all.push_back({framing, cut});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cuts, ShortDocument, ::testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(info.param.framing == Framing::V1 ? "V1" : "V2") + info.param.cut.name;
});

}  // namespace
}  // namespace orvanta::test
