// The archive operations of the classic model against the emulated register in both framings:
// a list begun, documents added, the "CRPT" file written whole or not at all, and the calls
// that must send nothing.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/services/archive/tlv_bytes.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
namespace fs = std::filesystem;

// Runs as a static initializer, before a test can build an object, because the log's destination
// is chosen once per process.
const bool kLogCaught = testsupport::LogLines::catchAll();

// Reads the raw bytes, whitespace included. A file that cannot be opened gives an empty result
// rather than an error, so a comparison with a non-empty image fails.
Bytes fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lowest byte first: 02 00 00 00 gives 2. The checked at() turns a file that is too short into a
// test failure instead of a read past its end.
std::uint32_t u32At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | b.at(at + 3) << 24);
}

// A directory of its own per test, removed with whatever is left in it.
class ScratchDir {
public:
    // The process id keeps apart processes running at the same time, the counter keeps apart the
    // tests of one process: classic_archive_1234_0, then classic_archive_1234_1.
    ScratchDir() : path_(fs::temp_directory_path() / ("classic_archive_" + std::to_string(::getpid()) + "_" +
                                                       std::to_string(counter_++))) {
        // A process that died before its destructor ran may have left a directory under the same
        // process id.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // Looks at the top level only and in no fixed order, so the tests compare it with a list of
    // one entry.
    std::vector<fs::path> entries() const {
        return std::vector<fs::path>(fs::directory_iterator(path_), fs::directory_iterator());
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Runs each test once per framing. The register is filled before the test body starts, and the
// helpers drive the operations through properties, as a caller of the class would.
class Archive : public testing::TestWithParam<emu::Framing> {
protected:
    // The members declared at the end of the class are already built when this body runs, so
    // store() can use the emulator.
    Archive() {
        // The registration document (number 1), a receipt whose product code (1162) sits inside
        // an item (1059), and a receipt without one.
        store(1, 1, cat({tlvBytes(1040, number32(1)), tlvBytes(1018, Bytes(12, '7')), tlvBytes(1062, {1})}));
        store(2, 3, cat({tlvBytes(1040, number32(2)),
                         tlvBytes(1059, cat({tlvBytes(1030, Bytes(8, 'm')), tlvBytes(1162, Bytes(20, 0x44))}))}));
        // The same shape as receipt 2 but without tag 1162, so that the marking filter has a
        // document to leave out.
        store(3, 3, cat({tlvBytes(1040, number32(3)), tlvBytes(1059, tlvBytes(1030, Bytes(8, 'p')))}));
        // Drops what was logged while the fixture was built, so that a test's count of log lines
        // starts at zero.
        testsupport::LogLines::clear();
    }

    // Puts a document straight into the register's state, without a request. The last number only
    // ever rises, so the order of the calls does not matter, and document 1 stays the only
    // registration whichever document is stored.
    void store(std::uint32_t number, std::uint8_t type, const Bytes& tlv) {
        classic.emulator().model().with([&](emu::RegisterState& s) {
            auto& doc = s.fs.documents[number];
            doc.number = number;
            doc.type = type;
            doc.tlv = tlv;
            if (number > s.fs.lastDocumentNumber) s.fs.lastDocumentNumber = number;
            s.fs.registrations = {1};
        });
    }

    Impl& impl() { return classic.impl(); }
    int begin() { return classic.run("FNBeginReadArchive", &Impl::FNBeginReadArchive); }
    // The operation takes no argument: the number has to be in DocumentNumber before the run.
    int read(std::int32_t number) {
        impl().DocumentNumber.set(number);
        return classic.run("FNReadArchiveItem", &Impl::FNReadArchiveItem);
    }
    // Sets both properties on each call, so nothing carries over from an earlier save in the same
    // test.
    int save(const fs::path& file, bool markingOnly) {
        impl().FileName.set(file.string());
        impl().MarkingOnly.set(markingOnly);
        return classic.run("FNSaveArchive", &Impl::FNSaveArchive);
    }
    // Begins and reads both receipts; the list as the file must hold it.
    ArchiveList readAll() {
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(begin(), 0) << impl().ResultCodeDescription.get();
        EXPECT_EQ(read(2), 0) << impl().ResultCodeDescription.get();
        EXPECT_EQ(read(3), 0) << impl().ResultCodeDescription.get();
        // Returned as a copy, because a successful save empties the member while the tests still
        // need the list to build the expected image.
        return impl().archiveDocuments;
    }
    // The expected bytes come from the library's own serializer, so a match shows that the file
    // holds that image whole, not that the layout is right. Only the document count at offset 4 is
    // checked apart from it. Filter 0 keeps all documents; 1162 keeps the registration and
    // receipts with that tag.
    static Bytes imageOf(const ArchiveList& list, std::uint16_t filter) {
        Bytes out;
        ZelmorFiscalPrinter::createBinaryArchive(out, {filter, true}, list);
        return out;
    }
    // Compared before and after a call to show that the call sent nothing to the device.
    std::size_t requestCount() { return classic.device().requests().size(); }

    EmulatedClassic classic{GetParam()};
    ScratchDir dir;
};

TEST_P(Archive, MarkingOnlyWritesTheRegistrationAndTheMarkedReceipt) {
    const ArchiveList list = readAll();
    // The begin itself puts the registration document in the list, and the two reads add receipts
    // 2 and 3: 1 + 2 = 3.
    ASSERT_EQ(list.size(), 3u);
    const fs::path file = dir.path() / "marked.crpt";

    EXPECT_EQ(save(file, true), 0) << impl().ResultCodeDescription.get();
    const Bytes written = fileBytes(file);
    EXPECT_EQ(written, imageOf(list, 1162));
    EXPECT_EQ(u32At(written, 4), 2u);  // the registration document and receipt 2
    EXPECT_TRUE(impl().archiveDocuments.empty());
    // The target is the only entry, so no working file was left beside it.
    EXPECT_EQ(dir.entries(), std::vector<fs::path>{file});
}

TEST_P(Archive, WithoutMarkingOnlyEveryDocumentIsWrittenOverAnExistingFile) {
    const ArchiveList list = readAll();
    const fs::path file = dir.path() / "all.crpt";
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the save starts.
    std::ofstream(file) << "an older file, longer than nothing at all";

    EXPECT_EQ(save(file, false), 0) << impl().ResultCodeDescription.get();
    const Bytes written = fileBytes(file);
    EXPECT_EQ(written, imageOf(list, 0));
    EXPECT_EQ(u32At(written, 4), 3u);
}

TEST_P(Archive, ReadingBeforeABeginOrAfterASaveSendsNothing) {
    const std::size_t before = requestCount();
    EXPECT_EQ(read(2), -8);
    EXPECT_EQ(impl().ResultCodeDescription.get(), "Call FNBeginReadArchive first");
    EXPECT_EQ(requestCount(), before);

    readAll();
    ASSERT_EQ(save(dir.path() / "a.crpt", false), 0);
    const std::size_t afterSave = requestCount();
    // A successful save also ends the reading: a further read is refused just as before the first
    // begin, until a new one is made.
    EXPECT_EQ(read(2), -8);
    EXPECT_EQ(impl().ResultCodeDescription.get(), "Call FNBeginReadArchive first");
    EXPECT_EQ(requestCount(), afterSave);
}

TEST_P(Archive, ReadingTheRegistrationDocumentAgainAddsNothing) {
    ASSERT_EQ(begin(), 0);
    // Document 1 is already in the list from the begin. Reading it again succeeds but must not add
    // a duplicate, which would be written to the file twice.
    EXPECT_EQ(read(1), 0);
    EXPECT_EQ(impl().archiveDocuments.size(), 1u);
}

TEST_P(Archive, ASecondSaveFailsAndLeavesTheFirstFile) {
    readAll();
    const fs::path file = dir.path() / "once.crpt";
    ASSERT_EQ(save(file, false), 0);
    const Bytes first = fileBytes(file);

    // The first save emptied the list, so this one fails before it touches the path; otherwise the
    // good archive would be replaced by an empty one.
    EXPECT_EQ(save(file, false), -9);
    EXPECT_EQ(testsupport::LogLines::count("empty docs archive nothing to save"), 1u);
    EXPECT_EQ(fileBytes(file), first);
    EXPECT_EQ(dir.entries(), std::vector<fs::path>{file});
}

// Paths no file can be written to: each fails with -9, leaves nothing behind and keeps the
// list, so that a retry to a good path writes the same archive.
TEST_P(Archive, AnUnwritablePathFailsLeavesNothingAndKeepsTheListForARetry) {
    const ArchiveList list = readAll();
    const fs::path subdir = dir.path() / "a directory";
    fs::create_directory(subdir);
    struct Case {
        const char* what;
        fs::path path;
    };
    const std::vector<Case> cases{
        {"a directory", subdir},
        {"a missing directory", dir.path() / "missing" / "x.crpt"},
        // Even the superuser cannot create a file there.
        {"a read-only directory", fs::path("/proc/self/x.crpt")},
        {"an empty name", fs::path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared in each round, since the check below expects exactly one line per case; without
        // this the second case would find two.
        testsupport::LogLines::clear();
        EXPECT_EQ(save(c.path, false), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), "Invalid property FileName");
        // The system's reason is logged, since the result code cannot carry it.
        EXPECT_EQ(testsupport::LogLines::startingWith("FileName: cannot ").size(), 1u);
        EXPECT_EQ(impl().archiveDocuments.size(), 3u);
    }
    EXPECT_TRUE(fs::is_directory(subdir));
    EXPECT_TRUE(fs::is_empty(subdir));
    // Also shows that the missing parent directory was not created on the way.
    EXPECT_EQ(dir.entries(), std::vector<fs::path>{subdir});

    // No new begin or read comes before this save: it works from the list that survived the four
    // failures.
    const fs::path good = dir.path() / "good.crpt";
    EXPECT_EQ(save(good, false), 0);
    EXPECT_EQ(fileBytes(good), imageOf(list, 0));
}

// The lambda names the instances by framing, so a failure reads as Framings/Archive.<test>/V2
// instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Framings, Archive, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

}  // namespace
}  // namespace orvanta::test
