// The archive services against the register emulator in either framing: the registration
// document, documents with and without the operator's ticket, the file they make, how many
// blocks a document costs, and what each bad answer leaves.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/device_dates.hpp"
#include "device/protocol/exceptions.hpp"
#include "tests/services/archive/tlv_bytes.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

const bool caught = testsupport::LogLines::catchAll();

constexpr std::uint16_t kFsDocRequest = 0xFF3A;
constexpr std::uint16_t kFsDocRead = 0xFF3B;
constexpr std::uint16_t kLongStatus = 0x11;
constexpr std::uint16_t kFsBuffer = 0xFF30;

// A document's TLVs: its number (1040), the operator's INN (1017), a name of `filler` bytes.
Bytes documentTlv(std::uint32_t number, std::size_t filler = 20) {
    return cat({tlvBytes(1040, number32(number)), tlvBytes(1017, Bytes{'7', '7', '0', '1', '2', '3', '4', '5', '6', '7',
                                                                     '8', '9'}),
                tlvBytes(1030, Bytes(filler, 'x'))});
}

const emu::FsDateTime kTicketTime{26, 5, 17, 10, 42};

Bytes ticketSign() {
    Bytes sign(18);
    for (std::size_t i = 0; i < sign.size(); ++i) sign[i] = static_cast<std::uint8_t>(0xC0 + i);
    return sign;
}

// The file split back into its records: type and bytes of each, through the offset table.
struct Record {
    std::uint16_t type;
    Bytes bytes;
};

std::vector<Record> splitArchive(const Bytes& file, bool crc) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(file.at(at) | file.at(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'C', 'R', 'P', 'T'}));
    const std::uint32_t count = u32(4);
    const std::size_t base = 8 + 4 * count;
    std::vector<Record> records;
    std::size_t end = base;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = base + u32(8 + 4 * i);
        const std::uint16_t length = u16(at + 2);
        records.push_back({u16(at), Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                          file.begin() + static_cast<std::ptrdiff_t>(at + 4 + length))});
        end = at + 4 + length;
    }
    EXPECT_EQ(file.size(), end + (crc ? 4 : 0));
    return records;
}

struct Failure {
    std::int32_t code = 0;
    std::string message;
};

Failure failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return {e.code(), e.what()};
    }
    return {};
}

std::int32_t codeOf(const std::function<void()>& call) { return failureOf(call).code; }

class ArchiveOn : public testing::TestWithParam<emu::Framing> {
protected:
    void SetUp() override {
        ASSERT_EQ(device->nativePrinter()->connect().result, 0);
        // The registration document carries its own number, 1, as a real storage's does.
        storeDocument(1, 1, cat({tlvBytes(1040, number32(1)), tlvBytes(1018, Bytes(12, '7')),
                                 tlvBytes(1037, Bytes(20, '0')), tlvBytes(1062, {1})}),
                      false);
        storeDocument(2, 3, documentTlv(2), true);
        storeDocument(3, 3, documentTlv(3, 50), false);
    }

    void storeDocument(std::uint32_t number, std::uint8_t type, Bytes tlv, bool ticket) {
        reg.emulator().model().with([&](emu::RegisterState& s) {
            emu::FsDocument& doc = s.fs.documents[number];
            doc.number = number;
            doc.type = type;
            doc.tlv = tlv;
            doc.ticketReceived = ticket;
            doc.ticket = ticket ? ticketSign() : Bytes{};
            doc.ticketDateTime = kTicketTime;
            s.fs.lastDocumentNumber = std::max(s.fs.lastDocumentNumber, number);
        });
    }
    Bytes storedTlv(std::uint32_t number) {
        return reg.emulator().model().with([&](emu::RegisterState& s) { return s.fs.find(number)->tlv; });
    }
    // The codes of this connection's requests from `from` on.
    std::vector<std::uint16_t> codesSince(std::size_t from) {
        std::vector<std::uint16_t> codes;
        const auto all = reg.requests();
        for (std::size_t i = from; i < all.size(); ++i) codes.push_back(all[i].code);
        return codes;
    }
    std::size_t requestCount() { return reg.requests().size(); }

    EmulatedDevice reg{GetParam()};
    std::unique_ptr<ZelmorFiscalPrinter> device = reg.makeDevice();
};

TEST_P(ArchiveOn, BeginsWithTheWholeRegistrationDocumentReadInBlocks) {
    reg.control("fs tlv-block=7");
    const auto list = device->beginReadArchive();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, 1);
    EXPECT_EQ(list[0].bytes, storedTlv(1));
    EXPECT_EQ(list[0].length, storedTlv(1).size());
    EXPECT_FALSE(list[0].ticket);
    ASSERT_EQ(list[0].tlvs->size(), 4u);
    EXPECT_EQ((*list[0].tlvs)[3]->tag(), 1062);
    // The first 7 bytes come with FF0E, the rest in blocks of 7 with FF3B, and the refusal of
    // the next block tells the end.
    EXPECT_EQ(reg.requestsOf(kFsDocRead).size(), (storedTlv(1).size() - 7 + 6) / 7 + 1);
}

TEST_P(ArchiveOn, ArchivesDocumentsWithAndWithoutTicketsIntoAFileThatSplitsBack) {
    auto list = device->beginReadArchive();
    device->addDocToArchive(2, list);
    device->addDocToArchive(3, list);
    ASSERT_EQ(list.size(), 3u);

    // Document 2 has its ticket: STLV 107 follows its own bytes, holding the ticket's time,
    // the operator's sign and a copy of the document's 1017, in this order.
    const Bytes own = storedTlv(2);
    const Bytes inn = tlvBytes(1017, Bytes{'7', '7', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    const Bytes ticket = tlvBytes(
        107, cat({tlvBytes(1012, number32(static_cast<std::uint32_t>(fsDateTimeToTime(
                                     FsDateTime{kTicketTime[0], kTicketTime[1], kTicketTime[2], kTicketTime[3],
                                                kTicketTime[4]})))),
                  tlvBytes(1078, ticketSign()), inn}));
    EXPECT_EQ(list[1].bytes, cat({own, ticket}));
    EXPECT_EQ(list[1].length, own.size() + ticket.size());
    EXPECT_EQ(list[1].type, 3);
    ASSERT_TRUE(list[1].ticket);
    // The parsed list stays the document's own: no 107 in it.
    EXPECT_EQ(list[1].tlvs->size(), 3u);
    EXPECT_FALSE(containsTag(*list[1].tlvs, 107));

    // Document 3 has none: archived as the storage gave it.
    EXPECT_EQ(list[2].bytes, storedTlv(3));
    EXPECT_FALSE(list[2].ticket);

    Bytes file;
    ZelmorFiscalPrinter::createBinaryArchive(file, {0, true}, list);
    const auto records = splitArchive(file, true);
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].type, list[i].type);
        EXPECT_EQ(records[i].bytes, list[i].bytes);
    }
    Bytes plain;
    ZelmorFiscalPrinter::createBinaryArchive(plain, {0, false}, list);
    EXPECT_EQ(plain, Bytes(file.begin(), file.end() - 4));
}

TEST_P(ArchiveOn, SkipsTheRegistrationDocumentsOwnNumberWithAWarning) {
    auto list = device->beginReadArchive();
    testsupport::LogLines::clear();
    const std::size_t before = requestCount();
    device->addDocToArchive(1, list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(codesSince(before).empty());
    EXPECT_TRUE(testsupport::LogLines::contains(
        'W', "requested document 1, skip this doc because registration document is always the first one in format"));
}

// A complete document of L bytes in blocks of B costs ceil(L / B) + 1 reads.
TEST_P(ArchiveOn, ReadsADocumentInCeilOfLengthOverBlockPlusOneBlocks) {
    const std::size_t length = documentTlv(3, 50).size();  // 78
    for (std::size_t block : {std::size_t{39}, std::size_t{40}, std::size_t{78}, std::size_t{200}}) {
        SCOPED_TRACE(block);
        reg.control("fs tlv-block=" + std::to_string(block));
        const std::size_t before = reg.requestsOf(kFsDocRead).size();
        const auto doc = device->readDocument(3, false);
        EXPECT_EQ(doc.bytes, storedTlv(3));
        EXPECT_EQ(doc.length, length);
        EXPECT_EQ(reg.requestsOf(kFsDocRead).size() - before, (length + block - 1) / block + 1);
    }
}

TEST_P(ArchiveOn, DrainsATransferLeftPendingBeforeRequestingTheDocument) {
    reg.control("fs tlv-block=10");
    auto& facade = *device->nativePrinter();
    ASSERT_EQ(facade.fsDocTLVRequest(3).result, 0);
    ASSERT_EQ(facade.fsDocTLVRead().result, 0);
    const std::size_t before = requestCount();
    const auto doc = device->readDocument(2, true);
    EXPECT_EQ(doc.bytes, storedTlv(2));
    const auto codes = codesSince(before);
    // The long state, the seven remaining blocks of document 3 (78 bytes) and its refusal,
    // then document 2.
    ASSERT_GE(codes.size(), 10u);
    EXPECT_EQ(codes[0], kLongStatus);
    EXPECT_EQ(std::count(codes.begin() + 1, codes.begin() + 9, kFsDocRead), 8);
    EXPECT_EQ(codes[9], kFsDocRequest);
}

TEST_P(ArchiveOn, ReadsADocumentAsAnStlvOfItsType) {
    const auto stlv = device->readDocumentTLV(3);
    EXPECT_EQ(stlv->tag(), 3);
    ASSERT_EQ(stlv->children().size(), 3u);
    EXPECT_EQ(stlv->children()[0]->tag(), 1040);
    EXPECT_EQ(stlv->valueBytes(), storedTlv(3));
}

// Every bad answer fails clearly and leaves the list as it was.
struct BadAnswer {
    const char* name;
    std::vector<std::string> control;  // lines of the control channel
    std::uint32_t document;
    std::int32_t code;
    const char* message;  // a part of the failure's text
};

TEST_P(ArchiveOn, BadAnswersFailClearlyAndLeaveTheListAsItWas) {
    // Document 4 holds a value that runs past its end; document 5 is too big for its ticket.
    storeDocument(4, 3, Bytes{0x10, 0x04, 0x20, 0x00, 'a', 'b'}, false);
    storeDocument(5, 3, cat({tlvBytes(1040, number32(5)), tlvBytes(1077, Bytes(65535 - 8 - 4 - 20, 0))}), true);
    const BadAnswer cases[] = {
        {"refused request", {"fault result code=FF3A value=3"}, 2, 3, ""},
        {"refused mid-document", {"fs tlv-block=8 tlv-refuse-block=3"}, 2, 2, ""},
        {"more bytes than announced", {"fs tlv-surplus=3"}, 2, -9, "document 2: "},
        {"TLV that does not parse", {}, 4, -9, ""},
        {"ticket past 65535", {"fs tlv-block=200"}, 5, -9, "can't take the operator ticket"},
    };
    auto list = device->beginReadArchive();
    device->addDocToArchive(3, list);
    const Bytes second = list[1].bytes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& line : c.control) reg.control(line);
        const auto failure = failureOf([&] { device->addDocToArchive(c.document, list); });
        EXPECT_EQ(failure.code, c.code);
        EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].bytes, second);
        reg.control("clear");
        reg.control("fs tlv-block=0 tlv-refuse-block=0 tlv-surplus=0");
    }
    // And the register is usable afterwards: a transfer left half-read is drained.
    device->addDocToArchive(2, list);
    EXPECT_EQ(list.size(), 3u);
}

TEST_P(ArchiveOn, TheErrorOfTooManyBytesNamesTheDocument) {
    reg.control("fs tlv-surplus=1");
    try {
        device->readDocument(3, false);
        ADD_FAILURE() << "read";
    } catch (const OutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "document 3: the fiscal storage handed out more than the 78 bytes it announced");
    }
}

TEST_P(ArchiveOn, ARegisterAnsweringEmptyBlocksForeverEndsTheReading) {
    reg.control("fs tlv-end=empty");
    const auto list = device->beginReadArchive();
    EXPECT_EQ(list[0].bytes, storedTlv(1));
    // The storage still shows data output: the next document's drain stops on the empty block too.
    const auto doc = device->readDocument(3, false);
    EXPECT_EQ(doc.bytes, storedTlv(3));
}

TEST_P(ArchiveOn, AStorageThatNeverStopsHandingOutDataIsNotFollowedPastAnyDocumentsSize) {
    reg.control("fs tlv-block=250 tlv-surplus=65535");
    EXPECT_EQ(codeOf([&] { device->beginReadArchive(); }), -9);
}

TEST_P(ArchiveOn, ALostConnectionFailsWithMinusOne) {
    reg.control("fault close-mid-answer code=FF3B");
    EXPECT_EQ(codeOf([&] { device->readDocument(3, false); }), -1);
}

// Another thread polling the operator buffer never lands inside a transfer: from 0xFF3A (or
// 0xFF0E, the registration document) to the refused 0xFF3B that ends it, only the transfer's own
// blocks and the long state go to the register.
TEST_P(ArchiveOn, NoCommandOfAnotherThreadLandsInsideADocumentTransfer) {
    reg.control("fs tlv-block=5");
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!done) {
            device->nativePrinter()->getFsBufferData();
            ++polls;
        }
    });
    while (polls == 0) std::this_thread::yield();
    auto list = device->beginReadArchive();
    for (int round = 0; round < 5; ++round) {
        device->addDocToArchive(2, list);
        device->addDocToArchive(3, list);
    }
    done = true;
    poller.join();
    ASSERT_EQ(list.size(), 11u);
    EXPECT_GT(reg.requestsOf(kFsBuffer).size(), 0u);

    bool inTransfer = false;
    std::size_t transfers = 0;
    const auto all = reg.requests();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& r = all[i];
        if (r.code == kFsDocRequest || r.code == 0xFF0E) {
            inTransfer = true;
            ++transfers;
        } else if (inTransfer) {
            EXPECT_TRUE(r.code == kFsDocRead || r.code == kLongStatus) << "request " << i << " code " << r.code;
            if (r.code == kFsDocRead && r.result != 0) inTransfer = false;
        }
    }
    EXPECT_EQ(transfers, 11u);
}

INSTANTIATE_TEST_SUITE_P(Framings, ArchiveOn, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

}  // namespace
}  // namespace orvanta::test
