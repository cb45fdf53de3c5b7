// Marking codes: the check with each kind of server answer, accepting, binding to an item, and
// the notification the signed receipt leaves for the marking server.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/emulator/fs/register_bench.hpp"

namespace emubench {
namespace {

using orvanta::emulator::MarkingServerAnswer;

// A 31-byte code as it comes from a scanner.
const std::string CODE = "30 31 30 34 36 30 30 34 33 39 39 33 31 32 35 36 32 31 4A 67 58 4A 35 2E 54 31 32 33 34 35 36";
const std::string CHECK = "FF 61 " + PW + "01 00 1F 00 " + CODE;

std::string item() {
    return "FF 46 " + PW + "01 " + le(1000000, 6) + le(15000, 5) + le(0xFFFFFFFFFFULL, 5) + le(0xFFFFFFFFFFULL, 5) +
           "01 01 04 01 ";
}

std::string close(std::uint64_t cash) {
    std::string sums = le(cash, 5);
    for (int i = 1; i < 16; ++i) sums += le(0, 5);
    std::string taxes;
    for (int i = 0; i < 6; ++i) taxes += le(0, 5);
    return "FF 45 " + PW + sums + "00 " + taxes + "01";
}

struct ServerCase {
    MarkingServerAnswer answer;
    std::string fields;  // after FF 61 00
    const char* name;
};

class FsMarkingServer : public testing::TestWithParam<ServerCase> {};

TEST_P(FsMarkingServer, CheckAnswerCarriesTheChosenServerBlock) {
    RegisterBench fs;
    fs.state([](RegisterState& s) {
        s.fs.marking.serverAnswer = GetParam().answer;
        s.fs.marking.otherError = 0x05;
    });
    EXPECT_EQ(hexOf(fs.run(CHECK)), "FF 61 00 " + GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FsMarkingServer,
    testing::Values(ServerCase{MarkingServerAnswer::NoBlock, "03 00 05 00", "NoBlock"},
                    ServerCase{MarkingServerAnswer::Ok, "0F 00 05 07 00 0F 3A 08 01 00 0F", "Ok"},
                    ServerCase{MarkingServerAnswer::Code20, "07 00 05 02 20 0F", "Code20"},
                    ServerCase{MarkingServerAnswer::OtherError, "03 00 05 01 05", "OtherError"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FsMarking, CheckedAcceptedCodeIsBoundToTheNextItemAndNotifiedAfterTheReceipt) {
    RegisterBench fs;
    fs.openSession();
    ASSERT_EQ(fs.result(CHECK), 0);
    EXPECT_EQ(hexOf(fs.run("FF 70 " + PW)), "FF 70 00 01 00 01 00 00 10 00 00");
    EXPECT_EQ(hexOf(fs.run("FF 69 " + PW + "01")), "FF 69 00 01");
    EXPECT_EQ(hexOf(fs.run("FF 70 " + PW)), "FF 70 00 02 00 00 01 00 10 00 00");

    // The flag asks for the check result to come back with the marking types.
    EXPECT_EQ(hexOf(fs.run("FF 67 " + PW + "1F " + CODE + " FF 00 00 00")),
              "FF 67 00 44 4D 00 0F 00 05 07 00 0F 3A 08 01 00 0F");
    ASSERT_EQ(fs.result(item()), 0);
    EXPECT_EQ(hexOf(fs.run("FF 70 " + PW)), "FF 70 00 00 00 00 00 01 10 00 00");
    ASSERT_EQ(fs.result(close(15000)), 0);

    auto doc = fs.state([](RegisterState& s) { return *s.fs.find(3); });
    Bytes code = hex(CODE);
    EXPECT_NE(std::search(doc.tlv.begin(), doc.tlv.end(), code.begin(), code.end()), doc.tlv.end());

    // One notification waits; it is read in blocks and confirmed with its check value.
    fs.state([](RegisterState& s) { s.fs.notifications.blockSize = 16; });
    Bytes state = fs.run("FF 68 " + PW);
    ASSERT_EQ(state.size(), 3u + 13);
    EXPECT_EQ(hexOf(Bytes(state.begin() + 3, state.begin() + 10)), "01 01 00 01 00 00 00");
    EXPECT_EQ(fs.result("FF 72 " + PW), 0x02);  // reading not begun
    Bytes begin = fs.run("FF 71 " + PW);
    ASSERT_EQ(begin.size(), 3u + 8);
    std::size_t size = begin[9] | begin[10] << 8;
    EXPECT_EQ(size, 8u + 4 + 31);
    Bytes data;
    for (int i = 0; i < 10; ++i) {
        Bytes block = fs.run("FF 72 " + PW);
        if (block[2] != 0) {
            EXPECT_EQ(block[2], 0x08);
            break;
        }
        std::size_t offset = block[9] | block[10] << 8, blockSize = block[11] | block[12] << 8;
        EXPECT_EQ(offset, data.size());
        EXPECT_LE(blockSize, 16u);
        data.insert(data.end(), block.begin() + 13, block.end());
    }
    EXPECT_EQ(data.size(), size);
    std::uint16_t check = orvanta::emulator::fsNotificationCheck(data);
    EXPECT_EQ(fs.result("FF 73 " + PW + "01 00 00 00 " + le(check ^ 1, 2)), 0x09);
    EXPECT_EQ(fs.result("FF 73 " + PW + "02 00 00 00 " + le(check, 2)), 0x09);
    EXPECT_EQ(fs.result("FF 73 " + PW + "01 00 00 00 " + le(check, 2)), 0);
    EXPECT_EQ(fs.result("FF 71 " + PW), 0x08);
    EXPECT_EQ(fs.run("FF 68 " + PW)[3], 0);
}

TEST(FsMarking, SequencesTheStorageRefuses) {
    RegisterBench fs;
    fs.openSession();
    EXPECT_EQ(fs.result("FF 69 " + PW + "01"), 0xA1);                 // nothing checked to accept
    EXPECT_EQ(fs.result("FF 67 " + PW + "1F " + CODE), 0xAE);         // never checked
    ASSERT_EQ(fs.result(CHECK), 0);
    EXPECT_EQ(fs.result(CHECK), 0xA1);                                // the first still undecided
    EXPECT_EQ(fs.result("FF 67 " + PW + "1F " + CODE), 0xA1);
    EXPECT_EQ(hexOf(fs.run("FF 69 " + PW + "00")), "FF 69 00 00");    // declined
    EXPECT_EQ(fs.result("FF 67 " + PW + "1F " + CODE), 0xAE);         // a declined code stays unchecked
    EXPECT_EQ(fs.result("FF 61 " + PW + "01 00 00 00"), 0x09);         // no code at all
    EXPECT_EQ(fs.result("FF 61 " + PW + "01 00 1F 00 30 31"), 0x7E);   // shorter than its length
}

TEST(FsMarking, WithoutTheFlagOnlyTheMarkingTypesComeBack) {
    RegisterBench fs;
    fs.openSession();
    ASSERT_EQ(fs.result(CHECK), 0);
    ASSERT_EQ(fs.result("FF 69 " + PW + "01"), 0);
    EXPECT_EQ(hexOf(fs.run("FF 67 " + PW + "1F " + CODE)), "FF 67 00 44 4D 00");
    EXPECT_EQ(fs.result("FF 67 " + PW + "1F " + CODE), 0xA1);  // bound, waiting for its item
}

// The answer's form by the storage's setting: the check result after the marking types, or
// the marking types alone, whatever the request asked.
TEST(FsMarking, TheBindingAnswersInTheFormItIsSetTo) {
    struct Case {
        orvanta::emulator::AssignAnswer form;
        std::string marker, answer;
    } cases[] = {
        {orvanta::emulator::AssignAnswer::AsAsked, "FF 00 00 00", "FF 67 00 44 4D 00 0F 00 05 07 00 0F 3A 08 01 00 0F"},
        {orvanta::emulator::AssignAnswer::AsAsked, "", "FF 67 00 44 4D 00"},
        {orvanta::emulator::AssignAnswer::Extended, "", "FF 67 00 44 4D 00 0F 00 05 07 00 0F 3A 08 01 00 0F"},
        {orvanta::emulator::AssignAnswer::Short, "FF 00 00 00", "FF 67 00 44 4D 00"},
    };
    for (const auto& c : cases) {
        RegisterBench fs;
        fs.state([&](RegisterState& s) { s.fs.marking.assignAnswer = c.form; });
        fs.openSession();
        ASSERT_EQ(fs.result(CHECK), 0);
        ASSERT_EQ(fs.result("FF 69 " + PW + "01"), 0);
        EXPECT_EQ(hexOf(fs.run("FF 67 " + PW + "1F " + CODE + " " + c.marker)), c.answer) << c.marker;
    }
    // A code never checked, bound to the position before it, gets the server's answer of now.
    RegisterBench fs;
    fs.state([](RegisterState& s) { s.fs.marking.assignAnswer = orvanta::emulator::AssignAnswer::Extended; });
    fs.openSession();
    ASSERT_EQ(fs.result(item() + "41"), 0);
    EXPECT_EQ(hexOf(fs.run("FF 67 " + PW + "1F " + CODE)), "FF 67 00 44 4D 00 0F 00 05 07 00 0F 3A 08 01 00 0F");
}

TEST(FsMarking, StorageKeepsOnlySoManyAcceptedCodes) {
    RegisterBench fs;
    fs.state([](RegisterState& s) { s.fs.marking.storageSize = 1; });
    ASSERT_EQ(fs.result(CHECK), 0);
    ASSERT_EQ(fs.result("FF 69 " + PW + "01"), 0);
    EXPECT_EQ(fs.result(CHECK), 0xA3);
}

}  // namespace
}  // namespace emubench
