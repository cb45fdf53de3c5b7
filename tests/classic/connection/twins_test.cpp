// The hexadecimal twins: the value set is stored, its twin written by the driver, in a fixed
// order of notifications.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "tests/support/emulated_classic.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Kind = CallbackRecorder::Kind;
using Entries = std::vector<CallbackRecorder::Entry>;
using Bytes = std::vector<std::uint8_t>;

// One direction of a pair: write sets one property, twinValue reads the other. A pair that works
// both ways takes two rows.
struct Twin {
    const char* name;
    std::function<void(Impl&)> write;
    // The property written, the twin and the twin's value afterwards as text.
    std::string property, twin;
    std::function<std::string(const Impl&)> twinValue;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const Twin& row, std::ostream* out) { *out << row.name; }

// The bytes in decimal with commas between them, not in hexadecimal: {0x0A, 0xFF} gives "10,255",
// and no bytes give an empty text.
std::string hexOf(const Bytes& bytes) {
    std::string out;
    for (auto b : bytes) out += (out.empty() ? "" : ",") + std::to_string(b);
    return out;
}

class Twins : public ::testing::TestWithParam<Twin> {};

// A first write with a new value: the value is touched, the twin changed then touched.
TEST_P(Twins, WriteTheTwinAfterStoringTheValue) {
    const auto& row = GetParam();
    Impl impl("twins");
    CallbackRecorder recorder;
    // Attached after construction, so that the list holds only what the write itself notifies.
    recorder.attach(impl);
    row.write(impl);
    EXPECT_EQ(row.twinValue(impl), row.expected);
    // The whole list is compared, so an extra, missing or reordered notice fails. The written
    // property has no Changed entry, because that value came from the application.
    EXPECT_EQ(recorder.entries(), (Entries{{Kind::Touched, row.property}, {Kind::Changed, row.twin}, {Kind::Touched, row.twin}}));
}

// Once in step, writing the same value again touches both and changes neither.
TEST_P(Twins, AnInStepWriteTouchesBothAndChangesNeither) {
    const auto& row = GetParam();
    Impl impl("twins");
    // Brings the pair in step before the recorder is attached; only the second write is recorded.
    row.write(impl);
    CallbackRecorder recorder;
    recorder.attach(impl);
    row.write(impl);
    EXPECT_EQ(recorder.entries(), (Entries{{Kind::Touched, row.property}, {Kind::Touched, row.twin}}));
}

// The hexadecimal rows also fix how loose text is read. In "41 42 4z3" the z is skipped, so 4 and
// 3 pair up to 0x43 and the result is "ABC"; a colon separates as well as a blank does; in "ABC"
// the pair AB gives 171 and the odd last digit is dropped. LineData has a row only from its
// hexadecimal side, since writing LineData does not touch LineDataHex.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Twins,
    ::testing::Values(
        Twin{"BarCode", [](Impl& i) { i.Set_BarCode("AB"); }, "BarCode", "BarcodeHex",
             [](const Impl& i) { return i.Get_BarcodeHex(); }, "41 42"},
        Twin{"BarcodeHex", [](Impl& i) { i.Set_BarcodeHex("41 42 4z3"); }, "BarcodeHex", "BarCode",
             [](const Impl& i) { return i.Get_BarCode(); }, "ABC"},
        Twin{"BlockData", [](Impl& i) { i.Set_BlockData({0x00, 0xAB, 0xFF}); }, "BlockData", "BlockDataHex",
             [](const Impl& i) { return i.Get_BlockDataHex(); }, "00 AB FF"},
        Twin{"BlockDataHex", [](Impl& i) { i.Set_BlockDataHex("0a:ff"); }, "BlockDataHex", "BlockData",
             [](const Impl& i) { return hexOf(i.Get_BlockData()); }, "10,255"},
        Twin{"RandomSequence", [](Impl& i) { i.Set_RandomSequence({0x01, 0x02}); }, "RandomSequence",
             "RandomSequenceHex", [](const Impl& i) { return i.Get_RandomSequenceHex(); }, "01 02"},
        Twin{"RandomSequenceHex", [](Impl& i) { i.Set_RandomSequenceHex("01 02"); }, "RandomSequenceHex",
             "RandomSequence", [](const Impl& i) { return hexOf(i.Get_RandomSequence()); }, "1,2"},
        Twin{"TLVData", [](Impl& i) { i.Set_TLVData({0xDE, 0xAD}); }, "TLVData", "TLVDataHex",
             [](const Impl& i) { return i.Get_TLVDataHex(); }, "DE AD"},
        Twin{"TLVDataHex", [](Impl& i) { i.Set_TLVDataHex("ABC"); }, "TLVDataHex", "TLVData",
             [](const Impl& i) { return hexOf(i.Get_TLVData()); }, "171"},
        Twin{"LineDataHex", [](Impl& i) { i.Set_LineDataHex("48 69"); }, "LineDataHex", "LineData",
             [](const Impl& i) { return i.Get_LineData(); }, "Hi"}),
    [](const auto& info) { return std::string(info.param.name); });

// setDataBlock is the driver's write of both: the block itself is a change as well.
TEST(Twins, SetDataBlockWritesBothAsTheDriver) {
    Impl impl("twins");
    CallbackRecorder recorder;
    recorder.attach(impl);
    // Two bytes: Z is no hexadecimal digit, so the escape ends at 01, and Z itself is 0x5A.
    impl.setDataBlock(std::string("\x01Z", 2));
    EXPECT_EQ(impl.Get_DataBlockHex(), "01 5A");
    EXPECT_EQ(recorder.entries(), (Entries{{Kind::Changed, "DataBlock"},
                                           {Kind::Touched, "DataBlock"},
                                           {Kind::Changed, "DataBlockHex"},
                                           {Kind::Touched, "DataBlockHex"}}));
    // With the first four entries gone, the second write shows alone: equal values give no Changed
    // notice for either property.
    recorder.clear();
    impl.setDataBlock(std::string("\x01Z", 2));
    EXPECT_EQ(recorder.entries(), (Entries{{Kind::Touched, "DataBlock"}, {Kind::Touched, "DataBlockHex"}}));
}

TEST(Twins, BarcodeShowTextFollowsTheLastOfThePair) {
    Impl impl("twins");
    EXPECT_EQ(impl.barcodeShowText, 1);
    impl.Set_BarcodeHex("41");
    // Writing the hexadecimal side turns the flag off even though the driver fills BarCode in the
    // same step.
    EXPECT_EQ(impl.barcodeShowText, 0);
    EXPECT_EQ(impl.Get_BarCode(), "A");
    // BarCode already holds "A", so the flag follows which setter ran last and not whether the
    // value changed.
    impl.Set_BarCode("A");
    EXPECT_EQ(impl.barcodeShowText, 1);
}

TEST(Twins, EmptyValuesGiveEmptyTwinsAndLineDataLeavesItsHexAlone) {
    Impl impl("twins");
    impl.Set_BlockDataHex("01");
    // BlockDataHex holds "01" at this point, so the empty block has to clear it rather than leave
    // it stale.
    impl.Set_BlockData({});
    EXPECT_EQ(impl.Get_BlockDataHex(), "");
    // Not one hexadecimal digit in the text, so no bytes come out of it.
    impl.Set_TLVDataHex("xyz -");
    EXPECT_TRUE(impl.Get_TLVData().empty());
    impl.Set_LineDataHex("41");
    // LineData now differs from what its hexadecimal twin says, and "41" has to survive that.
    impl.Set_LineData("other");
    EXPECT_EQ(impl.Get_LineDataHex(), "41");
}

}  // namespace
}  // namespace orvanta::test
