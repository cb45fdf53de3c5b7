// The operator buffer: the message read out in blocks, the operator's answer written back.
#include <gtest/gtest.h>

#include "tests/emulator/fs/register_bench.hpp"

namespace emubench {
namespace {

// Neighbouring bytes differ and the values repeat only after 256, so a block read from the wrong
// offset, such as 0 instead of 100, does not match.
Bytes pattern(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

TEST(FsBuffer, ConfiguredMessageIsReadInBlocksOfTheConfiguredSize) {
    RegisterBench fs;
    Bytes message = pattern(300);
    fs.state([&](RegisterState& s) {
        s.fs.buffer.message = message;
        s.fs.buffer.readBlockSize = 100;
    });
    // The answer gives the length, 2C 01 or 300 with the low byte first, and then the block size,
    // 64 or 100.
    EXPECT_EQ(hexOf(fs.run("FF 30 " + PW)), "FF 30 00 2C 01 64");
    Bytes read;
    for (std::size_t offset = 0; offset < 300; offset += 100) {
        Bytes a = fs.run("FF 31 " + PW + le(offset, 2) + "64");
        ASSERT_EQ(a.size(), 3u + 100);
        // Skips the two code bytes and the result, and keeps the data.
        read.insert(read.end(), a.begin() + 3, a.end());
    }
    EXPECT_EQ(read, message);
    // Offset 250 plus 0x32, or 50, ends exactly at 300; one byte more is refused below.
    EXPECT_EQ(fs.result("FF 31 " + PW + le(250, 2) + "32"), 0);     // a shorter tail is fine
    EXPECT_EQ(fs.result("FF 31 " + PW + le(250, 2) + "33"), 0x09);  // past the end
    EXPECT_EQ(fs.result("FF 31 " + PW + le(0, 2) + "65"), 0x09);    // over the block size
    EXPECT_EQ(fs.result("FF 31 " + PW + le(0, 2) + "00"), 0x09);
}

TEST(FsBuffer, WithoutDocumentsThereIsNothingToRead) {
    RegisterBench fs;
    // The length is 0, and 80 is the block size of 128 that applies when none is configured.
    EXPECT_EQ(hexOf(fs.run("FF 30 " + PW)), "FF 30 00 00 00 80");
    EXPECT_EQ(fs.result("FF 31 " + PW + "00 00 10"), 0x08);
    EXPECT_EQ(fs.result("FF 32 " + PW + "10 00"), 0x02);
}

TEST(FsBuffer, MessageOfTheOldestDocumentWithoutTicketAndItsPadding) {
    RegisterBench fs;
    fs.openSession();
    // Opening the session leaves document 2 waiting for its ticket. Its message is the four-byte
    // document number, low byte first, followed by the document's data, hence the 4 added to the
    // size.
    std::size_t tlv = fs.state([](RegisterState& s) { return s.fs.find(2)->tlv.size(); });
    Bytes a = fs.run("FF 30 " + PW);
    EXPECT_EQ(a[3] | a[4] << 8, static_cast<int>(4 + tlv));
    EXPECT_EQ(hexOf(fs.run("FF 31 " + PW + "00 00 04")), "FF 31 00 02 00 00 00");
    // A configured length takes the place of the natural one: E8 03 is 1000.
    fs.state([](RegisterState& s) { s.fs.buffer.messageLength = 1000; });
    EXPECT_EQ(hexOf(fs.run("FF 30 " + PW)), "FF 30 00 E8 03 80");
}

TEST(FsBuffer, OperatorAnswerWrittenWholeBecomesTheTicket) {
    RegisterBench fs;
    fs.openSession();
    fs.state([](RegisterState& s) { s.fs.buffer.writeBlockSize = 16; });
    EXPECT_EQ(fs.result("FF 33 " + PW + "00 00 01 AA"), 0x02);  // not begun
    // Announces 0x18, or 24 bytes; the register replies with its block size, 0x10 or 16. The
    // answer therefore goes in two blocks, of 16 and 8 bytes.
    EXPECT_EQ(hexOf(fs.run("FF 32 " + PW + "18 00")), "FF 32 00 10");
    Bytes answer = pattern(24);
    std::string first = hexOf(Bytes(answer.begin(), answer.begin() + 16));
    std::string second = hexOf(Bytes(answer.begin() + 16, answer.end()));
    EXPECT_EQ(fs.result("FF 33 " + PW + "00 00 10 " + first + " AA"), 0x09);  // size byte and data differ
    EXPECT_EQ(fs.result("FF 33 " + PW + "10 00 08 " + second + " AA"), 0x09);
    // Blocks may come in any order; the ticket is taken once every byte has come.
    ASSERT_EQ(fs.result("FF 33 " + PW + "10 00 08 " + second), 0);
    // Just the last 8 bytes have come, so document 2 has no ticket yet.
    EXPECT_EQ(fs.result("FF 3C " + PW + le(2, 4)), 0x08);
    ASSERT_EQ(fs.result("FF 33 " + PW + "00 00 10 " + first), 0);

    Bytes ticket = fs.run("FF 3C " + PW + le(2, 4));
    // Three bytes of code and result, five more, 18 bytes taken from the start of the 24 written,
    // and the document number in four.
    ASSERT_EQ(ticket.size(), 3u + 5 + 18 + 4);
    EXPECT_EQ(Bytes(ticket.begin() + 8, ticket.begin() + 26), Bytes(answer.begin(), answer.begin() + 18));
    EXPECT_EQ(hexOf(Bytes(ticket.end() - 4, ticket.end())), "02 00 00 00");
    // No document waits for a ticket any longer, so the message buffer is empty again too.
    EXPECT_EQ(hexOf(fs.run("FF 3F " + PW)), "FF 3F 00 00 00");
    EXPECT_EQ(fs.run("FF 0A " + PW + le(2, 4))[4], 1);  // ticket received
    EXPECT_EQ(hexOf(fs.run("FF 30 " + PW)), "FF 30 00 00 00 80");
}

}  // namespace
}  // namespace emubench
