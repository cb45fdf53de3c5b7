// Marking codes through the classic operations against the emulated register in both
// framings: the check and what the storage and the marking server answer to it, settling the
// checked code, the storage's marking state, binding a code by the older command, and the
// refusals of the product-code tag built from properties.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/classic/marking/fs_fixture.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;

constexpr std::uint16_t kCheck = 0xFF61;
constexpr std::uint16_t kBind = 0xFF67;
// One command settles a checked code in three ways, told apart by its single argument byte: 1
// accepts, 0 declines and 2 clears the buffer.
constexpr std::uint16_t kSettle = 0xFF69;
constexpr std::uint16_t kOperationTlv = 0xFF4D;

// 31 ASCII characters, so its length in bytes is the same in UTF-8 and in Windows-1251.
const std::string kCode = "010460123456789021abcdefghijklm";
// The storage's local result bits of the emulated check: checked and valid, then checked and
// valid by the server.
constexpr std::int32_t kLocalValid = 0x03;
// The bits add up: a code found valid both locally and by the server gives 0x03 | 0x04 | 0x08 =
// 0x0F.
constexpr std::int32_t kServerChecked = 0x04;
constexpr std::int32_t kServerValid = 0x08;
// The one TLV the emulated server answers (tag 2106, one byte).
const Bytes kServerTlv{0x3A, 0x08, 0x01, 0x00, 0x0F};

class Marking : public ::testing::TestWithParam<emu::Framing> {
protected:
    Impl& impl() { return r.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return r.run(name, operation); }
    // A check the storage takes.
    void prepareCheck(const std::string& code) {
        // TLVData is not touched here, and a check overwrites it with its answer, so a test that
        // cares about the TLVs sent must store them after this call or before each check.
        impl().BarCode.store(code);
        impl().ItemStatus.store(1);
        impl().CheckItemMode.store(0);
    }
    // The TLV bytes the last check sent, behind the status, the mode, two lengths and the code.
    Bytes sentCheckTlv() {
        // Byte 2 is the length of the code, so for the 31 bytes of kCode the TLVs start at 4 + 31
        // = 35. With no check sent the result is empty.
        const Bytes args = r.lastArguments(kCheck);
        if (args.size() < 4) return {};
        return Bytes(args.begin() + 4 + args[2], args.end());
    }

    // Both framings run the same tests, each on a register of its own.
    FsClassic r{GetParam()};
};

TEST_P(Marking, TheCheckWritesWhatTheStorageAndTheServerAnswered) {
    // The value -1 stands for a field the server did not supply: with "none" both fields are
    // missing, with "error:3" there is an error code but no status. The answer "20" is expected as
    // 0x20, so the emulator's setting is read as hexadecimal.
    struct Case {
        const char* server;
        std::int32_t local, errorCode, status;
        Bytes tlv;
    } cases[] = {
        {"none", kLocalValid, -1, -1, {}},
        {"20", kLocalValid | kServerChecked, 0x20, 0x0F, {}},
        {"ok", kLocalValid | kServerChecked | kServerValid, 0, 0x0F, kServerTlv},
        {"error:3", kLocalValid, 3, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        r.classic.control(std::string("fs marking=") + c.server);
        prepareCheck(kCode);
        impl().TLVData.store(Bytes{0x01, 0x02});
        // No case expects 77, so a field the operation forgot to write would keep it and fail the
        // comparison.
        impl().KMServerErrorCode.store(77);
        impl().KMServerCheckingStatus.store(77);
        ASSERT_EQ(run("FNCheckItemBarcode", &Impl::FNCheckItemBarcode), 0) << impl().ResultCodeDescription.get();
        const Bytes args = r.lastArguments(kCheck);
        ASSERT_GE(args.size(), 4U);
        // The status 1, the mode 0, the length of the code (31) and the length of the TLVs (2).
        EXPECT_EQ(Bytes(args.begin(), args.begin() + 4), (Bytes{1, 0, static_cast<std::uint8_t>(kCode.size()), 2}));
        EXPECT_EQ(sentCheckTlv(), (Bytes{0x01, 0x02}));
        EXPECT_EQ(impl().CheckItemLocalResult.get(), c.local);
        EXPECT_EQ(impl().CheckItemLocalError.get(), 0);
        EXPECT_EQ(impl().MarkingType2.get(), 5);
        EXPECT_EQ(impl().KMServerErrorCode.get(), c.errorCode);
        EXPECT_EQ(impl().KMServerCheckingStatus.get(), c.status);
        // TLVData is input and output at once: the two bytes stored above went out with the check,
        // and the server's TLVs, or nothing, replace them.
        EXPECT_EQ(impl().TLVData.get(), c.tlv);
        // Settles the checked code, so that the next case starts with none pending.
        ASSERT_EQ(run("FNDeclineMarkingCode", &Impl::FNDeclineMarkingCode), 0);
    }
}

TEST_P(Marking, TheCheckRefusesBeforeSending) {
    // The code and the TLVs each have a one-byte length in the command, so 256 bytes is the first
    // size refused. The last case spoils two properties to show that BarCode is checked before
    // ItemStatus.
    const Refusal cases[] = {
        {"ItemStatus 0", [](Impl& i) { i.ItemStatus.store(0); }, "ItemStatus"},
        {"ItemStatus 5", [](Impl& i) { i.ItemStatus.store(5); }, "ItemStatus"},
        {"CheckItemMode 1", [](Impl& i) { i.CheckItemMode.store(1); }, "CheckItemMode"},
        {"BarCode of 256 bytes", [](Impl& i) { i.BarCode.store(std::string(256, '0')); }, "BarCode"},
        {"TLVData of 256 bytes", [](Impl& i) { i.TLVData.store(Bytes(256, 0)); }, "TLVData"},
        {"BarCode before ItemStatus", [](Impl& i) { i.BarCode.store(std::string(256, '0')), i.ItemStatus.store(0); }, "BarCode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one register, so the good values are put back before each is spoiled;
        // TLVData needs its own line because prepareCheck leaves it alone.
        prepareCheck(kCode);
        impl().TLVData.store(Bytes{});
        c.spoil(impl());
        EXPECT_EQ(run("FNCheckItemBarcode", &Impl::FNCheckItemBarcode), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty(c.named));
    }
    EXPECT_EQ(r.countOf(kCheck), 0U);
}

// The longest code goes whole, its length byte at 255, on a register that takes commands that
// long (and in the packet framing: a byte-framing frame carries 255 bytes in all).
TEST(MarkingCheck, TheLongestCodeAndStatus255GoWhole) {
    // The model is replaced as a whole, so this must come before the call that prepares the error
    // texts: anything that call set in the model would otherwise be lost.
    FsClassic wide(emu::Framing::V2, [](emu::RegisterState& s) {
        s.model = emu::ModelParameters::widePlatform();
        EmulatedClassic::answersErrorTexts(s);
    });
    wide.impl().BarCode.store(std::string(255, '7'));
    // Accepted although 5 is refused: 255 is a separate value outside the ordinary run of
    // statuses.
    wide.impl().ItemStatus.store(255);
    ASSERT_EQ(wide.run("FNCheckItemBarcode", &Impl::FNCheckItemBarcode), 0) << wide.impl().ResultCodeDescription.get();
    const Bytes args = wide.lastArguments(kCheck);
    // With the two bytes of the code and the four of the password the command is 2 + 4 + 259 = 265
    // bytes long.
    ASSERT_EQ(args.size(), 4U + 255);
    EXPECT_EQ(Bytes(args.begin(), args.begin() + 4), (Bytes{255, 0, 255, 0}));
}

// The quantity, the measure unit and the fraction as TLVs ahead of the check.
TEST_P(Marking, TheSecondCheckPacksTheQuantityFirst) {
    // The expected TLVs are built by the fixture's own helper, independently of the code under
    // test. The fraction is a nested TLV: 1291 holds the numerator 1 in 1293 and the denominator 3
    // in 1294.
    const Bytes unit = tlvBytes(2108, {5});
    const Bytes fraction = tlvBytes(1291, concat(tlvBytes(1293, {1}), tlvBytes(1294, {3})));
    // A measure unit of 0 sends neither the unit nor the quantity. The quantity's value starts
    // with its count of decimals, 6, so 1.5 goes as 1500000 = 0x16E360. Together with a fraction
    // it goes as one whole, 1000000 = 0x0F4240, whatever Quantity holds.
    struct Case {
        const char* name;
        std::int32_t measureUnit;
        bool divisional;
        Bytes sent;
    } cases[] = {
        {"nothing", 0, false, {}},
        {"measure unit", 5, false, concat(unit, tlvBytes(1023, {6, 0x60, 0xE3, 0x16}))},
        {"fraction alone", 0, true, fraction},
        {"both", 5, true, concat(concat(unit, tlvBytes(1023, {6, 0x40, 0x42, 0x0F})), fraction)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepareCheck(kCode);
        // This byte appears in none of the expected requests: the operation replaces what TLVData
        // held and does not append to it.
        impl().TLVData.store(Bytes{0x99});
        impl().MeasureUnit.store(c.measureUnit);
        impl().Quantity.store(1.5);
        impl().DivisionalQuantity.store(c.divisional);
        impl().Numerator.store(1);
        impl().Denominator.store(3);
        ASSERT_EQ(run("FNCheckItemBarcode2", &Impl::FNCheckItemBarcode2), 0) << impl().ResultCodeDescription.get();
        EXPECT_EQ(sentCheckTlv(), c.sent);
        ASSERT_EQ(run("FNDeclineMarkingCode", &Impl::FNDeclineMarkingCode), 0);
    }
    // The upper bounds are tried after the loop, one at a time, each refusal naming its own
    // property.
    impl().MeasureUnit.store(256);
    EXPECT_EQ(run("FNCheckItemBarcode2", &Impl::FNCheckItemBarcode2), -9);
    EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("MeasureUnit"));
    // Both must be put right before the quantity is spoiled: the measure unit is still out of
    // range, and the last case left the fraction on, with which the quantity packed is not taken
    // from Quantity.
    impl().MeasureUnit.store(1);
    impl().DivisionalQuantity.store(false);
    impl().Quantity.store(1000000);
    EXPECT_EQ(run("FNCheckItemBarcode2", &Impl::FNCheckItemBarcode2), -9);
    EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("Quantity"));
}

TEST_P(Marking, SettlingTheCodeAndTheStoragesState) {
    prepareCheck(kCode);
    ASSERT_EQ(run("FNCheckItemBarcode", &Impl::FNCheckItemBarcode), 0);
    ASSERT_EQ(run("FNAcceptMarkingCode", &Impl::FNAcceptMarkingCode), 0);
    EXPECT_EQ(r.lastArguments(kSettle), Bytes{1});
    ASSERT_EQ(run("FNGetMarkingCodeWorkStatus", &Impl::FNGetMarkingCodeWorkStatus), 0);
    // The check status reads 2 once the code is accepted and 1 while a checked code still waits to
    // be settled, as the second half shows; the accepted code is the one counted as saved.
    EXPECT_EQ(impl().MCCheckStatus.get(), 2);
    EXPECT_EQ(impl().MCNotificationStatus.get(), 0);
    EXPECT_EQ(impl().MCCommandFlags.get(), 0);
    EXPECT_EQ(impl().MCCheckResultSavedCount.get(), 1);
    EXPECT_EQ(impl().MCRealizationCount.get(), 0);
    EXPECT_EQ(impl().MCStorageSize.get(), 16);
    EXPECT_EQ(impl().MessageCount.get(), 0);

    // One more character makes it a different code from the one already accepted.
    prepareCheck(kCode + "x");
    ASSERT_EQ(run("FNCheckItemBarcode", &Impl::FNCheckItemBarcode), 0);
    ASSERT_EQ(run("FNGetMarkingCodeWorkStatus", &Impl::FNGetMarkingCodeWorkStatus), 0);
    EXPECT_EQ(impl().MCCheckStatus.get(), 1);
    EXPECT_EQ(impl().MCCommandFlags.get(), 1);
    ASSERT_EQ(run("FNDeclineMarkingCode", &Impl::FNDeclineMarkingCode), 0);
    EXPECT_EQ(r.lastArguments(kSettle), Bytes{0});
    ASSERT_EQ(run("FNMarkingClearBuffer", &Impl::FNMarkingClearBuffer), 0);
    EXPECT_EQ(r.lastArguments(kSettle), Bytes{2});
    // Nothing checked is left to accept: the storage's own code.
    EXPECT_EQ(run("FNAcceptMarkingCode", &Impl::FNAcceptMarkingCode), 0xA1);
}

// The older procedure binds a code to the position just registered; the check result comes
// back only in the answer's extended form.
TEST_P(Marking, BindingACodeByTheOlderCommand) {
    // The short answer carries no check result, so the three properties must keep what was stored
    // before the call; the extended one overwrites them all.
    struct Case {
        const char* form;
        std::int32_t errorCode, status;
        Bytes tlv;
    } cases[] = {{"short", 77, 77, {0x42}}, {"extended", 0, 0x0F, kServerTlv}};
    r.openDay();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        r.classic.control(std::string("fs assign-answer=") + c.form);
        // Registered anew in each round, since the binding goes to the position just before it.
        impl().CheckType.store(1);
        impl().Quantity.store(1);
        impl().Price.store(100);
        impl().StringForPrinting.store("Обувь");
        ASSERT_EQ(run("FNOperation", &Impl::FNOperation), 0) << impl().ResultCodeDescription.get();
        impl().KMServerErrorCode.store(77);
        impl().KMServerCheckingStatus.store(77);
        impl().TLVData.store(Bytes{0x42});
        // The added letter takes two bytes in UTF-8 but one in Windows-1251, so the length byte
        // expected below is 31 + 1 = 32. A length taken before the conversion would be 33.
        impl().BarCode.store("Ж" + kCode);
        impl().MCOSUSign.store(false);
        ASSERT_EQ(run("FNSendItemBarcode", &Impl::FNSendItemBarcode), 0) << impl().ResultCodeDescription.get();
        EXPECT_EQ(impl().MarkingType.get(), 0x444D);
        EXPECT_EQ(impl().MarkingTypeEx.get(), 0);
        EXPECT_EQ(impl().KMServerErrorCode.get(), c.errorCode);
        EXPECT_EQ(impl().KMServerCheckingStatus.get(), c.status);
        EXPECT_EQ(impl().TLVData.get(), c.tlv);
        // The facade sends the code in Windows-1251.
        EXPECT_EQ(r.lastArguments(kBind), concat(Bytes{static_cast<std::uint8_t>(kCode.size() + 1)},
                                                 bytesOf(ventrix::utf8ToCp1251("Ж" + kCode))));
    }
}

// A checked and accepted code with the item marker: the storage answers its check result.
TEST_P(Marking, BindingACheckedCodeWithTheMarker) {
    r.openDay();
    prepareCheck(kCode);
    ASSERT_EQ(run("FNCheckItemBarcode", &Impl::FNCheckItemBarcode), 0);
    ASSERT_EQ(run("FNAcceptMarkingCode", &Impl::FNAcceptMarkingCode), 0);
    // Emptied after the check, so the TLVs compared at the end can only come from the answer to
    // the binding.
    impl().TLVData.store(Bytes{});
    impl().MCOSUSign.store(true);
    ASSERT_EQ(run("FNSendItemBarcode", &Impl::FNSendItemBarcode), 0) << impl().ResultCodeDescription.get();
    const Bytes args = r.lastArguments(kBind);
    // The marker adds four bytes at the end of the command, behind the code.
    EXPECT_EQ(Bytes(args.end() - 4, args.end()), (Bytes{0xFF, 0, 0, 0}));
    EXPECT_EQ(impl().KMServerErrorCode.get(), 0);
    EXPECT_EQ(impl().KMServerCheckingStatus.get(), 0x0F);
    EXPECT_EQ(impl().TLVData.get(), kServerTlv);
}

// A code the length byte cannot carry after conversion stays with the command layer.
TEST_P(Marking, ABindingCodeTooLongForItsLengthByteIsNotSent) {
    impl().BarCode.store(std::string(256, 'a'));
    // A positive result, unlike the -9 with which FNCheckItemBarcode refuses a code of the same
    // length.
    EXPECT_EQ(run("FNSendItemBarcode", &Impl::FNSendItemBarcode), 51);
    EXPECT_EQ(r.countOf(kBind), 0U);
}

// The refusals of the product-code tag come before anything is built or sent.
TEST_P(Marking, TheProductCodeTagRefusesBadNumbersAndEmptyParts) {
    // The result -9 names a property that is empty or out of range, and -8 is for a text that
    // cannot be read as a number at all. 2^48 = 281474976710656 is the first number that six bytes
    // cannot hold. GTIN is reported before SerialNumber when both are empty.
    struct Case {
        const char* name;
        std::int32_t markingType;
        std::string gtin, serial, barCode;
        int result;
        const char* named;
    } cases[] = {
        {"empty GTIN", 0x444D, "", "ABC", "", -9, "GTIN"},
        {"empty serial", 3, "4601234567890", "", "", -9, "SerialNumber"},
        {"empty serial of kind 2", 2, "4601234567890", "", "", -9, "SerialNumber"},
        {"GTIN before serial", 5, "", "", "", -9, "GTIN"},
        {"GTIN 2^48", 0x444D, "281474976710656", "ABC", "", -9, "GTIN"},
        {"GTIN -1", 0x444D, "-1", "ABC", "", -9, "GTIN"},
        {"GTIN without digits", 0x444D, "abc", "ABC", "", -8, nullptr},
        {"GTIN beyond 64 bits", 0x444D, "99999999999999999999999", "ABC", "", -8, nullptr},
        {"number 2^48", 0x450D, "", "", "281474976710656", -9, "BarCode"},
        {"empty number", 0x490E, "", "", "", -8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        impl().MarkingType.store(c.markingType);
        impl().GTIN.store(c.gtin);
        impl().SerialNumber.store(c.serial);
        impl().BarCode.store(c.barCode);
        // The byte must still be there after the refusal, which shows that no part of the tag was
        // written into TLVData.
        impl().TLVData.store(Bytes{0x42});
        EXPECT_EQ(run("FNSendItemCodeData", &Impl::FNSendItemCodeData), c.result);
        // The -8 cases name no property, so for them only the result is checked.
        if (c.named) {
            EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty(c.named));
        }
        EXPECT_EQ(impl().TLVData.get(), Bytes{0x42});
    }
    EXPECT_EQ(r.countOf(kOperationTlv), 0U);
}

// MarkingCheck is not part of this suite: it is a plain test that fixes the packet framing itself.
INSTANTIATE_TEST_SUITE_P(Framings, Marking, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
