// Fiscal-storage documents other than the receipt: registration, re-registration, correction,
// calculation report, closing the fiscal mode, and reading documents back.
#include <gtest/gtest.h>

#include "tests/emulator/fs/register_bench.hpp"

namespace emubench {
namespace {

using orvanta::emulator::FsPhase;

// Sends raw fiscal-storage commands as hex strings to a fresh RegisterBench in every test and
// checks the answers at fixed byte offsets. An answer starts with the two command bytes and the
// result, so its data begins at index 3. A document takes two commands, a begin and a forming one,
// and forming without the begin is refused with 0x02. FF 0A then reads the document back: 15
// common bytes, with the number at 10 and the sign at 14, and the fields of its type from 18.
// Numbering matters: the first document a test forms gets number 2, so a session opening pushes
// the next one to 3.
std::string text(const std::string& s, std::size_t width) {
    Bytes b(s.begin(), s.end());
    b.resize(width, ' ');
    return hexOf(b) + " ";
}

const std::string INN = text("7712345678", 12);
const std::string RNM = text("0000000002054321", 20);

TEST(FsDocuments, RegistrationMovesTheStorageIntoFiscalMode) {
    RegisterBench fs;
    fs.state([](RegisterState& s) { s.fs.phase = FsPhase::Setup; });
    EXPECT_EQ(fs.result("FF 06 " + PW + INN + RNM + "01 00"), 0x02);  // not begun
    ASSERT_EQ(fs.result("FF 05 " + PW + "00"), 0);
    Bytes a = fs.run("FF 06 " + PW + INN + RNM + "01 00");
    // Eight data bytes: the document number and the fiscal sign, four each. The next check stops
    // at byte 7 because the sign is not known beforehand; it is compared with the copy read back
    // below.
    ASSERT_EQ(a.size(), 3u + 8);
    EXPECT_EQ(hexOf(Bytes(a.begin(), a.begin() + 7)), "FF 06 00 02 00 00 00");
    EXPECT_EQ(fs.run("FF 01 " + PW)[3], 0x03);

    Bytes found = fs.run("FF 0A " + PW + le(2, 4));
    // The 34 bytes of a registration are the 12 of INN, the 20 of RNM and the two bytes sent after
    // them.
    ASSERT_EQ(found.size(), 3u + 15 + 34);
    EXPECT_EQ(found[3], 1);
    EXPECT_EQ(Bytes(found.begin() + 14, found.begin() + 18), Bytes(a.begin() + 7, a.end()));
    // INN ends with the space that text() adds to join fields, and hexOf puts none after its last
    // byte, so the last character is cut before comparing.
    EXPECT_EQ(hexOf(Bytes(found.begin() + 18, found.begin() + 30)), INN.substr(0, INN.size() - 1));
    Bytes last = fs.run("FF 09 " + PW);
    EXPECT_EQ(hexOf(Bytes(last.begin() + 8, last.begin() + 20)), INN.substr(0, INN.size() - 1));
    EXPECT_EQ(hexOf(fs.run("FF 03 " + PW)), "FF 03 00 1E 0C 1F 1C 02");
}

TEST(FsDocuments, ReregistrationCarriesItsReason) {
    RegisterBench fs;
    // The begin command carries 01 here and 00 for a first registration; FF 34 also takes one byte
    // more than FF 06, the reason.
    ASSERT_EQ(fs.result("FF 05 " + PW + "01"), 0);
    Bytes a = fs.run("FF 34 " + PW + INN + RNM + "01 00 04");
    ASSERT_EQ(a[2], 0);
    Bytes found = fs.run("FF 0A " + PW + le(2, 4));
    EXPECT_EQ(found[3], 11);
    EXPECT_EQ(found.back(), 4);
    Bytes byNumber = fs.run("FF 4C " + PW + "02");
    // With 3 leading bytes and 48 of data the last index is 2 + 48 = 50; stepping back over the
    // eight bytes of number and sign gives 42.
    EXPECT_EQ(byNumber[2 + 48 - 8], 4);  // the reason, before number and sign
}

TEST(FsDocuments, RegistrationNeedsAClosedSession) {
    RegisterBench fs;
    fs.openSession();
    // The open session is refused at the begin command, so no half-built document is left behind.
    EXPECT_EQ(fs.result("FF 05 " + PW + "01"), 60);
}

TEST(FsDocuments, CorrectionReceiptsAreNumberedInTheSession) {
    RegisterBench fs;
    EXPECT_EQ(fs.result("FF 35 " + PW), 61);
    fs.openSession();
    EXPECT_EQ(fs.result("FF 36 " + PW + le(5000, 5) + "01"), 0x02);  // not begun
    ASSERT_EQ(fs.result("FF 35 " + PW), 0);
    Bytes a = fs.run("FF 36 " + PW + le(5000, 5) + "01");
    ASSERT_EQ(a.size(), 3u + 2 + 8);
    // After the result come the number within the session, 1, and the document number, 3, since
    // opening the session took 2.
    EXPECT_EQ(hexOf(Bytes(a.begin(), a.begin() + 9)), "FF 36 00 01 00 03 00 00 00");

    ASSERT_EQ(fs.result("FF 35 " + PW), 0);
    // Five payment sums, then seven sums that are not payments.
    std::string sums = le(1000, 5) + le(2000, 5) + le(0, 5) + le(0, 5) + le(0, 5);
    // The sevens would show up in the total if they were added: 3000 would become 3035.
    for (int i = 5; i < 12; ++i) sums += le(7, 5);
    Bytes b = fs.run("FF 4A " + PW + "00 03 " + sums + "01");
    ASSERT_EQ(b[2], 0);
    EXPECT_EQ(hexOf(Bytes(b.begin() + 3, b.begin() + 5)), "02 00");
    Bytes found = fs.run("FF 0A " + PW + le(4, 4));
    EXPECT_EQ(found[3], 31);
    // Operation type 3 as requested, then 1000 + 2000 = 3000, which is 0x0BB8 with the low byte
    // first.
    EXPECT_EQ(hexOf(Bytes(found.begin() + 18, found.end())), "03 B8 0B 00 00 00");
}

TEST(FsDocuments, CalculationReportCountsDocumentsWithoutTicket) {
    RegisterBench fs;
    fs.openSession();
    ASSERT_EQ(fs.result("FF 37 " + PW), 0);
    Bytes a = fs.run("FF 38 " + PW);
    // The data is the document number, the sign, the count of documents without a ticket and three
    // more bytes. The report, itself document 3, is not in its own count.
    ASSERT_EQ(a.size(), 3u + 4 + 4 + 4 + 3);
    EXPECT_EQ(hexOf(Bytes(a.begin() + 3, a.begin() + 7)), "03 00 00 00");
    EXPECT_EQ(hexOf(Bytes(a.begin() + 11, a.begin() + 15)), "01 00 00 00");  // the session opening
    Bytes found = fs.run("FF 0A " + PW + le(3, 4));
    EXPECT_EQ(found[3], 21);
    EXPECT_EQ(found.size(), 3u + 15 + 4 + 5);
}

TEST(FsDocuments, ClosingTheFiscalModeEndsSessionsAndReceipts) {
    RegisterBench fs;
    fs.openSession();
    EXPECT_EQ(fs.result("FF 3D " + PW), 60);
    // Closing the session forms document 3, which is why closing the fiscal mode gets number 4
    // below.
    fs.closeSession();
    EXPECT_EQ(fs.result("FF 3E " + PW), 0x02);  // not begun
    ASSERT_EQ(fs.result("FF 3D " + PW), 0);
    Bytes a = fs.run("FF 3E " + PW);
    ASSERT_EQ(a.size(), 3u + 1 + 8);
    EXPECT_EQ(hexOf(Bytes(a.begin(), a.begin() + 8)), "FF 3E 00 1E 04 00 00 00");
    EXPECT_EQ(fs.run("FF 01 " + PW)[3], 0x07);
    // In phase 7 even the begin command of a session is refused.
    EXPECT_EQ(fs.result("FF 41 " + PW), 0x02);
    Bytes found = fs.run("FF 0A " + PW + le(4, 4));
    EXPECT_EQ(found[3], 6);
    EXPECT_EQ(found.size(), 3u + 15 + 32);
}

TEST(FsDocuments, ReadingAbsentDocumentsOrOutOfOrderAnswersTheStorageResult) {
    RegisterBench fs;
    EXPECT_EQ(fs.result("FF 0A " + PW + le(9, 4)), 0x08);
    EXPECT_EQ(fs.result("FF 3A " + PW + le(9, 4)), 0x08);
    // The refused FF 3A above started no read, so there is nothing to continue: 0x02 and not the
    // 0x08 of an absent document.
    EXPECT_EQ(fs.result("FF 3B " + PW), 0x02);
    EXPECT_EQ(fs.result("FF 3C " + PW + le(9, 4)), 0x08);
    fs.openSession();
    EXPECT_EQ(fs.result("FF 3C " + PW + le(2, 4)), 0x08);  // no ticket yet
    Bytes session = fs.run("FF 0A " + PW + le(2, 4));
    ASSERT_EQ(session.size(), 3u + 15 + 2);
    EXPECT_EQ(hexOf(Bytes(session.end() - 2, session.end())), "01 00");  // session number
}

TEST(FsDocuments, ResetForgetsTheDocumentBeingBuiltAndTheRead) {
    RegisterBench fs;
    // Only the begin command is sent, so a document stays under construction while the read of
    // document 1 is started beside it. The reset has to drop both.
    ASSERT_EQ(fs.result("FF 41 " + PW), 0);
    ASSERT_EQ(fs.result("FF 3A " + PW + le(1, 4)), 0);
    ASSERT_EQ(fs.result("FF 07 " + PW + "01"), 0);
    EXPECT_EQ(fs.run("FF 01 " + PW)[4], 0);
    EXPECT_EQ(fs.result("FF 3B " + PW), 0x02);
}

}  // namespace
}  // namespace emubench
