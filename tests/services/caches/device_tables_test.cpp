// The device-table cache against the emulated register's tables: values of every width read
// and written, texts both ways, the refusals, busy answers and the walk over the tables.
#include <future>

#include <gtest/gtest.h>

#include "tests/services/caches/cache_fixture.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::test {
namespace {

constexpr std::uint8_t kWidths = 9;  // a number field of each width 1 to 8, field n is n bytes
// Given as the password of each table access; the write test expects it on the wire as the
// emulator's default administrator password, so the two must stay equal.
constexpr std::uint8_t kSysAdmin30 = 30;

// Turns a thrown driver error into its code, with 0 meaning the call returned. Only
// orvanta::Exception is caught, so an error of another type still fails the test by itself.
std::int32_t codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const orvanta::Exception& e) {
        return e.code();
    }
    return 0;
}

struct WriteCase {
    std::uint8_t field;  // its width in bytes
    std::uint64_t value;
    const char* wire;  // the value bytes of the 0x1E request, or nullptr: refused, nothing sent
};

// An n-byte field holds up to 2^(8n) - 1, so widths 1 to 7 have the largest value that fits and
// the first that doesn't: 65535 goes out as FF FF, 65536 is refused. Width 8 has no refusal
// because a 64-bit argument can't exceed it. The two middle rows of width 5 cross the 32-bit
// boundary, where a narrower intermediate type would lose the fifth byte.
const WriteCase kWrites[] = {
    {1, 255, "FF"},
    {1, 256, nullptr},
    {2, 65535, "FF FF"},
    {2, 65536, nullptr},
    {3, 0xFFFFFF, "FF FF FF"},
    {3, 0x1000000, nullptr},
    {4, 0xFFFFFFFF, "FF FF FF FF"},
    {4, 0x100000000, nullptr},
    {5, 0xFFFFFFFF, "FF FF FF FF 00"},
    {5, 0x100000000, "00 00 00 00 01"},
    {5, 0xFFFFFFFFFF, "FF FF FF FF FF"},
    {5, 0x10000000000, nullptr},
    {6, 9999999999, "FF E3 0B 54 02 00"},
    {6, 0x1000000000000, nullptr},
    {7, 0xFFFFFFFFFFFFFF, "FF FF FF FF FF FF FF"},
    {7, 0x100000000000000, nullptr},
    {8, 0xFFFFFFFFFFFFFFFF, "FF FF FF FF FF FF FF FF"},
    {8, 0x0807060504030201, "01 02 03 04 05 06 07 08"},
};

TEST(DeviceTables, NumbersOfEveryWidthGoOutExactlyOrNotAtAll) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(std::to_string(c.field) + " bytes, " + std::to_string(c.value));
        // Counted before the call, so a refused value can be shown to have sent no write at all,
        // not merely to have thrown.
        const std::size_t before = d.count(0x1E);
        const std::int32_t code = codeOf([&] { tables.writeUnsigned(kWidths, 1, c.field, c.value, kSysAdmin30); });
        if (c.wire == nullptr) {
            EXPECT_EQ(code, -9);
            EXPECT_EQ(d.count(0x1E), before);
            continue;
        }
        ASSERT_EQ(code, 0);
        // Taken by value with auto, so the request stays usable after the list it came from is
        // gone.
        const auto sent = d.bench().requestsOf(0x1E).back();
        EXPECT_EQ(sent.password, emu::DEFAULT_SYS_ADMIN_PASSWORD);
        // Code, password, table, row (2 bytes), field, then the value.
        EXPECT_EQ(emu::toHex(emu::Bytes(sent.request.begin() + 9, sent.request.end())), c.wire);
        // The read closes the circle: the same bytes must come back as the same number, including
        // values above 32 bits.
        EXPECT_EQ(tables.readUnsigned(kWidths, 1, c.field, kSysAdmin30), c.value);
    }
}

TEST(DeviceTables, WideFieldsAreReadWhole) {
    ConnectedDevice d;
    // The bytes are put straight into the emulated register, so the reads are tested without
    // relying on writeUnsigned.
    d.state([](emu::RegisterState& s) {
        s.settings.tables.set(kWidths, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8});
        s.settings.tables.set(kWidths, 2, 6, {1, 0, 0, 0, 5, 6});
    });
    DeviceTables& tables = *d.device().tables();
    EXPECT_EQ(tables.readUnsigned(kWidths, 2, 8, kSysAdmin30), 0x0807060504030201ULL);
    // The lowest byte comes first: 1 + (5 << 32) + (6 << 40) gives 0x060500000001.
    EXPECT_EQ(tables.readUnsigned(kWidths, 2, 6, kSysAdmin30), 0x060500000001ULL);
    // As text, the low 32 bits.
    EXPECT_EQ(tables.readString(kWidths, 2, 6, kSysAdmin30), "1");
    EXPECT_EQ(tables.readString(kWidths, 1, 4, kSysAdmin30), "4");
}

TEST(DeviceTables, TextsAreConvertedBothWays) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    // The card symbol has no place in the register's code page and is replaced by a question mark
    // on the way out, so the loss is already in the stored text and reading can't restore it.
    tables.writeString(5, 2, 1, "Карта 💳", kSysAdmin30);
    EXPECT_EQ(d.state([](emu::RegisterState& s) { return s.settings.tables.text(5, 2, 1); }), "Карта ?");
    const auto sent = d.bench().requestsOf(0x1E).back();
    EXPECT_EQ(sent.request.size(), 9u + 40u) << "the text is zero-filled to its field";
    EXPECT_EQ(tables.readString(5, 2, 1, kSysAdmin30), "Карта ?");
    // The named getter must see the same cell as the raw access above: table 5, row 2, field 1.
    EXPECT_EQ(d.device().getPaymentName(2), "Карта ?");
    d.device().setTaxName(3, "НДС 10%");
    EXPECT_EQ(d.device().getTaxName(3), "НДС 10%");
    d.device().setTaxRate(3, 1000);
    EXPECT_EQ(d.device().getTaxRate(3), 1000u);
    // Only the administrator's name is changed; the operator and current user names below must
    // stay as the emulator had them.
    d.device().setAdminName("Иванова");
    EXPECT_EQ(d.device().getAdminName(), "Иванова");
    EXPECT_EQ(d.device().getOperatorName(), "Кассир");
    EXPECT_EQ(d.device().getCurrentUserName(), "Кассир");
    EXPECT_EQ(d.device().readTable8Value(), 1u);
}

TEST(DeviceTables, NumbersAndTextsCrossOverOrAreRefused) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    // Field 9 of the widths table holds the text "00123".
    EXPECT_EQ(tables.readUnsigned(kWidths, 1, 9, kSysAdmin30), 123u);
    // The leading blank is skipped and the text goes into a number field as 12, by the same rule
    // TextNumberRule checks.
    tables.writeString(kWidths, 1, 2, " 12", kSysAdmin30);
    EXPECT_EQ(tables.readUnsigned(kWidths, 1, 2, kSysAdmin30), 12u);
    tables.writeUnsigned(kWidths, 1, 9, 77, kSysAdmin30);
    EXPECT_EQ(tables.readString(kWidths, 1, 9, kSysAdmin30), "77");

    // Taken after the successful writes, so the three refusals that follow must leave it
    // unchanged: a text without a number, 41 characters for a 40-byte field, and an 11-digit
    // number for the text field.
    const std::size_t writes = d.count(0x1E);
    EXPECT_EQ(codeOf([&] { tables.writeString(kWidths, 1, 2, "abc", kSysAdmin30); }), -9);
    EXPECT_EQ(codeOf([&] { tables.writeString(5, 1, 1, std::string(41, 'x'), kSysAdmin30); }), -9);
    EXPECT_EQ(codeOf([&] { tables.writeUnsigned(kWidths, 1, 9, 12345678901ULL, kSysAdmin30); }), -9);
    EXPECT_EQ(d.count(0x1E), writes);

    // Writing letters to a text field is allowed; the failure comes later, when the field is read
    // as a number.
    tables.writeString(kWidths, 1, 9, "abc", kSysAdmin30);
    try {
        tables.readUnsigned(kWidths, 1, 9, kSysAdmin30);
        ADD_FAILURE() << "a text without a number";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "can't convert string to unsigned long");
    }
    // Here the code is the register's own answer for an unknown table, the same 93 that ends the
    // table walk, unlike the driver's own -9.
    EXPECT_EQ(codeOf([&] { tables.readString(99, 1, 1, kSysAdmin30); }), 93);
}

// Leading blanks are skipped and digits are taken up to the first other character, so "  42abc"
// gives 42. No digits, a sign or a value above 2^64 - 1 gives no number rather than zero or a
// wrapped value.
TEST(DeviceTables, TextNumberRule) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> number;
    } cases[] = {{"00123", 123},
                 {"  42abc", 42},
                 {"\t7", 7},
                 {"18446744073709551615", 18446744073709551615ULL},
                 {"18446744073709551616", std::nullopt},
                 {"", std::nullopt},
                 {"   ", std::nullopt},
                 {"-5", std::nullopt},
                 {"+5", std::nullopt},
                 {"abc", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(tableTextNumber(c.text), c.number) << c.text;
}

TEST(DeviceTables, DescriptionsAreAskedOnce) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    const FieldInfo& field = tables.getFieldStructure(6, 1);
    // Asking for a field first fetches its table's description (0x2D), then the field's (0x2E).
    EXPECT_EQ(codesOf(d.since(0)), (std::vector<std::uint16_t>{0x2D, 0x2E}));
    EXPECT_EQ(field.size(), 2);
    EXPECT_EQ(field.maxValue(), 10000);
    EXPECT_EQ(field.name(), "Ставка");
    EXPECT_EQ(tables.getTableStructure(6).rowCount(), 6);
    tables.getFieldStructure(6, 1);
    // Still the first two requests: the table lookup and the repeated field lookup were both
    // answered from memory.
    EXPECT_EQ(d.requestCount(), 2u);
    // Limits come only with the widths a 32-bit limit describes.
    EXPECT_EQ(tables.getFieldStructure(kWidths, 3).maxValue(), 0);
    EXPECT_EQ(tables.getFieldStructure(kWidths, 4).maxValue(), 4294967295LL);
}

TEST(DeviceTables, TheWalkOverTheTablesEndsAtTheFirstUnknownOneOnce) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    EXPECT_EQ(tables.loadTableStructures(), 25);
    const auto walked = d.bench().requestsOf(0x2D);
    // 25 tables answered, and one more request was needed to meet the end, which the register
    // reports as result 93.
    ASSERT_EQ(walked.size(), 26u);
    EXPECT_EQ(walked.back().result, 93);
    EXPECT_EQ(tables.loadTableStructures(), 25);
    // The second walk sends nothing, not even the request that found the end.
    EXPECT_EQ(d.count(0x2D), 26u);
    EXPECT_EQ(tables.getTableStructure(23).name(), "Встраиваемая и интернет техника");
}

TEST(DeviceTables, ABusyRegisterGetsTheSameRequestAgain) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    // Loads the descriptions beforehand, so the faults and counts below concern only the read
    // command 0x1F.
    tables.getFieldStructure(6, 1);
    for (int i = 0; i < 3; ++i) d.bench().control("fault result code=1F value=80");
    EXPECT_EQ(tables.readUnsigned(6, 1, 1, kSysAdmin30), 0u);
    const auto reads = d.bench().requestsOf(0x1F);
    // Three busy answers and the one that succeeds; the three pauses between them add up to at
    // least 135 ms.
    ASSERT_EQ(reads.size(), 4u);
    for (const auto& r : reads) EXPECT_EQ(r.request, reads.front().request);
    EXPECT_GE(reads.back().time - reads.front().time, 3 * 45ms) << "a pause between the attempts";
}

TEST(DeviceTables, ARegisterBusyForeverEndsWithItsBusyCodeAfterTheTimeout) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    tables.getFieldStructure(6, 1);
    // A sticky fault answers each read with busy, so only the time limit can end the retries.
    d.bench().control("fault result code=1F sticky value=80");
    EXPECT_EQ(codeOf([&] { tables.readUnsigned(6, 1, 1, kSysAdmin30); }), 80);
    const auto reads = d.bench().requestsOf(0x1F);
    // Needs at least two reads, or the first and last would be the same request and the time
    // between them zero.
    ASSERT_GE(reads.size(), 2u);
    // The device object's link has a 2 s protocol timeout.
    EXPECT_GE(reads.back().time - reads.front().time, 1900ms);
}

TEST(DeviceTables, NoOtherThreadsCommandLandsInsideOneAccess) {
    ConnectedDevice d;
    DeviceTables& tables = *d.device().tables();
    // Five busy answers stretch the access over several pauses, giving the beeping thread many
    // chances to get in between.
    for (int i = 0; i < 5; ++i) d.bench().control("fault result code=1F value=80");
    std::atomic<bool> reading{true};
    auto beeping = std::async(std::launch::async, [&] {
        while (reading) d.device().nativePrinter()->beep();
    });
    tables.readUnsigned(6, 1, 1, kSysAdmin30);
    reading = false;
    // Waits for the beeping thread to finish, so the journal no longer grows when it is read, and
    // passes on an exception thrown there.
    beeping.get();
    const auto codes = codesOf(d.since(0));
    const auto first = std::find(codes.begin(), codes.end(), 0x2D);
    // The reverse search's base() points one past the last 0x1F, so the range covers the whole
    // access from the first description request to the final read. If neither code were found, the
    // range would be empty or reversed and the assertion below would stop the test.
    const auto last = std::find(codes.rbegin(), codes.rend(), 0x1F).base();
    ASSERT_LT(first, last);
    EXPECT_EQ(std::count(first, last, 0x13), 0) << "a beep inside the table access";
}

}  // namespace
}  // namespace orvanta::test
