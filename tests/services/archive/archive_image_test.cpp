// The "CRPT" file image and the pieces the archive builds documents from, without a register:
// the image against one laid out here from the file's format table, the CRC-32, the tag
// filter and the operator ticket's STLV.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tests/services/archive/tlv_bytes.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta::test {
namespace {

// The common CRC-32 bit by bit (reflected polynomial 0xEDB88320, initial and final
// 0xFFFFFFFF), independent of the library's.
std::uint32_t bitwiseCrc32(const Bytes& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : data) {
        // The reflected form takes bits from the low end, so the byte is xored into the lowest
        // eight bits.
        crc ^= byte;
        // `0u - (crc & 1u)` is all ones when the bit about to be shifted out is set and zero
        // otherwise, so the polynomial goes in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A parsed document of that type and those TLV bytes.
ArchiveDocument document(std::uint8_t type, Bytes bytes) {
    ArchiveDocument doc;
    doc.type = type;
    // The cast keeps 16 bits, so a document past 65535 bytes would get a wrapped length here. The
    // largest one these tests build has 65502.
    doc.length = static_cast<std::uint16_t>(bytes.size());
    *doc.tlvs = tlv::parseTLV(bytes.data(), bytes.size(), 1, tlv::getTagInfo);
    // Moved last, because the length and the parse above still read `bytes`.
    doc.bytes = std::move(bytes);
    return doc;
}

// A parsed document of `size` bytes: one requisite 1077 (the fiscal sign), which takes any bytes.
ArchiveDocument filler(std::uint8_t type, std::size_t size) {
    // Tag and length take 4 of the bytes, so `size` must be at least 4: a smaller one would wrap
    // to a huge count. The value repeats the type, so documents of different types differ in
    // content as well as in their headers.
    return document(type, tlvBytes(1077, Bytes(size - 4, static_cast<std::uint8_t>(type))));
}

// The image as the format table lays it out, written here field by field.
Bytes expectedImage(const ArchiveList& docs, bool crc) {
    Bytes out{'C', 'R', 'P', 'T'};
    le32(out, static_cast<std::uint32_t>(docs.size()));
    // Offsets count from the end of the table, not from the start of the file. Lengths 100, 200
    // and 9 give 0, 104 and 308.
    std::uint32_t offset = 0;
    for (const auto& d : docs) {
        le32(out, offset);
        // The 4 is the record's own header, two bytes of type and two of length.
        offset += 4 + static_cast<std::uint32_t>(d.bytes.size());
    }
    for (const auto& d : docs) {
        le16(out, d.type);
        le16(out, static_cast<std::uint32_t>(d.bytes.size()));
        out.insert(out.end(), d.bytes.begin(), d.bytes.end());
    }
    // The CRC is computed before le32 appends anything, so it covers the image from the signature
    // to the last record and not itself.
    if (crc) le32(out, bitwiseCrc32(out));
    return out;
}

Bytes imageOf(const ArchiveList& list, ArchiveOptions options) {
    Bytes out{0xAA, 0xBB};  // emptied first
    ZelmorFiscalPrinter::createBinaryArchive(out, options, list);
    return out;
}

// Checks the helper itself, since the image tests compare the driver's trailer with what it
// returns.
TEST(ArchiveCrc, IsTheCommonCrc32OnTheCheckText) {
    const std::string check = "123456789";
    // The images below carry this CRC of everything before their trailer.
    EXPECT_EQ(bitwiseCrc32(Bytes(check.begin(), check.end())), 0xCBF43926u);
}

// `lengths` are whole documents, TLV header included, and their number is the number of documents
// in the list.
struct ImageCase {
    const char* name;
    std::vector<std::size_t> lengths;
    bool crc;
};

class ArchiveImage : public testing::TestWithParam<ImageCase> {};

TEST_P(ArchiveImage, MatchesTheFormatTable) {
    ArchiveList list;
    // Types run 1, 2, 3, so swapped records would show in both the type field and the filler
    // bytes.
    std::uint8_t type = 1;
    for (std::size_t length : GetParam().lengths) list.push_back(filler(type++, length));
    const Bytes image = imageOf(list, {0, GetParam().crc});
    EXPECT_EQ(image, expectedImage(list, GetParam().crc));
}

// With the odd length 9 last, the CRC starts at 8 + 12 + 104 + 204 + 13 = 341: it follows the
// record directly, without padding.
INSTANTIATE_TEST_SUITE_P(Archives, ArchiveImage,
                         testing::Values(ImageCase{"OneDocument", {40}, false}, ImageCase{"OneDocumentCrc", {40}, true},
                                         ImageCase{"ThreeDocuments", {100, 200, 9}, false},
                                         ImageCase{"ThreeDocumentsCrc", {100, 200, 9}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveImage, OfTheRegistrationDocumentAloneIsItsBytesBehindSixteen) {
    const ArchiveList list{filler(1, 20)};
    const Bytes image = imageOf(list, {});
    // Signature, count, one table entry, record header and the 20 bytes; default options leave no
    // room for a trailer.
    ASSERT_EQ(image.size(), 4u + 4 + 4 + 4 + 20);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 16),
              (Bytes{'C', 'R', 'P', 'T', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 20, 0}));
    EXPECT_EQ(Bytes(image.begin() + 16, image.end()), list[0].bytes);
}

TEST(ArchiveImage, TwoDocumentsOf100And200StartAtFileOffsets16And120) {
    const ArchiveList list{filler(1, 100), filler(3, 200)};
    const Bytes image = imageOf(list, {});
    // The second entry is 4 + 100 = 104, and the table ends at 8 + 4 * 2 = 16, so the second
    // record sits at 16 + 104 = 120.
    EXPECT_EQ(Bytes(image.begin() + 8, image.begin() + 16), (Bytes{0, 0, 0, 0, 104, 0, 0, 0}));
    EXPECT_EQ(Bytes(image.begin() + 16, image.begin() + 20), (Bytes{1, 0, 100, 0}));
    EXPECT_EQ(Bytes(image.begin() + 120, image.begin() + 124), (Bytes{3, 0, 200, 0}));
    EXPECT_EQ(image.size(), 16u + 104 + 204);
}

TEST(ArchiveImage, TheRecordLengthIsTheBytesCarriedWhateverTheDocumentSays) {
    ArchiveList list{filler(1, 12)};
    // From here `length` disagrees with `bytes`. The image has to carry 12, or a reader would take
    // the record as ending inside its own data.
    list[0].length = 7;
    const Bytes image = imageOf(list, {});
    EXPECT_EQ(Bytes(image.begin() + 12, image.begin() + 16), (Bytes{1, 0, 12, 0}));
    EXPECT_EQ(image.size(), 16u + 12);
}

// Receipts: one with 1162 at the top level, one with it inside an item STLV, one without.
ArchiveList filteredList() {
    // 12 bytes with its header, which makes the four documents 8, 20, 29 and 8 bytes long; the log
    // test counts on these sizes.
    const Bytes itemCode = tlvBytes(1162, {0x00, 0x05, 1, 2, 3, 4, 5, 6});
    return {document(1, tlvBytes(1040, {1, 0, 0, 0})),
            document(3, cat({tlvBytes(1040, {2, 0, 0, 0}), itemCode})),
            document(3, cat({tlvBytes(1040, {3, 0, 0, 0}), tlvBytes(1059, cat({tlvBytes(1030, {'A'}), itemCode}))})),
            document(3, tlvBytes(1040, {4, 0, 0, 0}))};
}

TEST(ArchiveTagFilter, FindsTheTagAtTheTopLevelAndInsideAnStlvButNotWhenAbsent) {
    const ArchiveList list = filteredList();
    EXPECT_TRUE(containsTag(*list[1].tlvs, 1162));
    EXPECT_TRUE(containsTag(*list[2].tlvs, 1162));
    EXPECT_TRUE(containsTag(*list[2].tlvs, 1030));
    EXPECT_FALSE(containsTag(*list[3].tlvs, 1162));
    EXPECT_FALSE(containsTag(tlv::TlvList{}, 1162));
}

// Documents that are filtered out leave no gap: the count and the offsets are those of a list
// holding just the kept ones.
TEST(ArchiveTagFilter, KeepsTheRegistrationDocumentAndTheDocumentsWithTheTag) {
    const ArchiveList list = filteredList();
    // The registration document has no 1162 and stays all the same.
    EXPECT_EQ(imageOf(list, {1162, true}), expectedImage({list[0], list[1], list[2]}, true));
    // Tag 0 switches the filter off, so the fourth document is written too.
    EXPECT_EQ(imageOf(list, {0, true}), expectedImage(list, true));
    // No document here has 1018, which leaves the first one alone in the image.
    EXPECT_EQ(imageOf(list, {1018, false}), expectedImage({list[0]}, false));
}

TEST(ArchiveImage, OfAnEmptyListFailsOutOfRange) {
    Bytes out{1, 2, 3};
    try {
        ZelmorFiscalPrinter::createBinaryArchive(out, {0, true}, {});
        ADD_FAILURE() << "an image was made";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -9);
    }
    // The failure comes before the output is emptied, unlike the successful path that imageOf()
    // goes through.
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

TEST(ArchiveList, WithoutItsRegistrationDocumentTakesNoDocumentAndAsksNothing) {
    // No connect() is made: the call has to fail on the empty list, and with the standard
    // library's exception type.
    auto device = createFiscalPrinter("stub://");
    ArchiveList list;
    EXPECT_THROW(device->addDocToArchive(2, list), std::out_of_range);
    EXPECT_TRUE(list.empty());
}

// Children: the archive's log lines, whose level the log flags decide.
TEST(ArchiveLogChild, DISABLED_WritesAnImageAndFailsOnAnEmptyList) {
    Bytes out;
    ArchiveList list = filteredList();
    // Tag 1162 drops the fourth document, so the parent test has both written and skipped ones to
    // look for; the empty list then yields the error line.
    ZelmorFiscalPrinter::createBinaryArchive(out, {1162, false}, list);
    EXPECT_THROW(ZelmorFiscalPrinter::createBinaryArchive(out, {}, {}), BadCommandResultException);
}

TEST(ArchiveLog, TheErrorLineAlwaysAndTheFieldLinesUnderTheDiagnosticFlag) {
    // GoogleTest leaves a DISABLED_ test out of ordinary runs, so it runs from here by its full
    // name, once for each value of the log flags.
    const auto on = testsupport::runChildTestLogging("ArchiveLogChild.DISABLED_WritesAnImageAndFailsOnAnEmptyList",
                                                     {{"ORVANTA_LOG_FLAGS", "16"}});
    ASSERT_TRUE(on.process.childTestPassed()) << on.process.describe();
    EXPECT_NE(on.text.find("[E] empty docs archive nothing to save"), std::string::npos) << on.text;
    EXPECT_NE(on.text.find("[D] writing header"), std::string::npos) << on.text;
    // The whole list's count, though only three of the four documents are written.
    EXPECT_NE(on.text.find("[D] writing document number: 4"), std::string::npos) << on.text;
    // Documents are numbered from 0. Document 0 takes 4 + 8 bytes and document 1 takes 4 + 20, so
    // document 2 starts at 36.
    EXPECT_NE(on.text.find("[D] writing doc 2 index: 36"), std::string::npos) << on.text;
    EXPECT_NE(on.text.find("[D] writing doc 1 TLV of size 20"), std::string::npos) << on.text;
    EXPECT_EQ(on.text.find("writing doc 3"), std::string::npos) << on.text;

    // 15 has the four bits below 16 set and 16 itself clear, so the field lines must vanish while
    // the error line stays.
    const auto off = testsupport::runChildTestLogging("ArchiveLogChild.DISABLED_WritesAnImageAndFailsOnAnEmptyList",
                                                      {{"ORVANTA_LOG_FLAGS", "15"}});
    ASSERT_TRUE(off.process.childTestPassed()) << off.process.describe();
    EXPECT_NE(off.text.find("[E] empty docs archive nothing to save"), std::string::npos) << off.text;
    EXPECT_EQ(off.text.find("writing"), std::string::npos) << off.text;
}

// The operator's ticket as STLV 107.
FsTicketRequestCommand::Fields ticket(std::uint8_t result) {
    FsTicketRequestCommand::Fields t;
    t.result = result;
    t.dateTime = {26, 3, 14, 15, 9};
    for (std::size_t i = 0; i < t.ofdFiscalSign.size(); ++i) t.ofdFiscalSign[i] = static_cast<std::uint8_t>(0xA0 + i);
    return t;
}

// In each case one condition is missing, and the document must come out with the same bytes and
// length instead of an error.
TEST(ArchiveTicket, GoesOnlyToAParsedDocumentWithATicketOfResultZero) {
    struct Case {
        const char* name;
        bool parsed;
        std::optional<std::uint8_t> ticketResult;
    };
    for (const Case& c : {Case{"no ticket", true, std::nullopt}, Case{"refused ticket", true, 8},
                          Case{"not parsed", false, 0}}) {
        SCOPED_TRACE(c.name);
        ArchiveDocument doc = filler(3, 30);
        // Clearing the list makes the document count as not parsed while its bytes stay. Its
        // ticket has result 0, so the empty list alone holds the ticket back.
        if (!c.parsed) doc.tlvs->clear();
        if (c.ticketResult) doc.ticket = ticket(*c.ticketResult);
        const Bytes before = doc.bytes;
        addFDOTicketToDoc(doc);
        EXPECT_EQ(doc.bytes, before);
        EXPECT_EQ(doc.length, 30);
    }
}

TEST(ArchiveTicket, ThatWouldPass65535BytesFailsAndLeavesTheDocument) {
    // The filler has no 1017 to copy, so the ticket's STLV is 34 bytes: 65502 + 34 = 65536, one
    // past what the 16-bit length can hold.
    ArchiveDocument doc = filler(3, 65535 - 33);
    doc.ticket = ticket(0);
    const Bytes before = doc.bytes;
    try {
        addFDOTicketToDoc(doc);
        ADD_FAILURE() << "the ticket was added";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
    // The refusal is all or nothing: neither the bytes nor the length may be left half changed.
    EXPECT_EQ(doc.bytes, before);
    EXPECT_EQ(doc.length, 65535 - 33);

    // One that just fits: 4 + (4 + 4) + (4 + 18) = 34 bytes.
    ArchiveDocument fits = filler(3, 65535 - 34);
    fits.ticket = ticket(0);
    addFDOTicketToDoc(fits);
    // 65501 + 34 = 65535, the largest value the length can hold, so the limit itself is accepted.
    EXPECT_EQ(fits.bytes.size(), 65535u);
    EXPECT_EQ(fits.length, 65535);
}

}  // namespace
}  // namespace orvanta::test
