// The model-parameter cache read from the emulated register: the built-in answers of a
// legacy model, the model kind, the UIN, resuming after a failure, and loads on two threads.
#include <cstdlib>
#include <ctime>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "tests/services/caches/cache_fixture.hpp"
#include "tests/support/log_lines.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

// The initializer runs before main, so log capture is already on when the first test starts; the
// UIN failure test reads the captured lines.
const bool caught = testsupport::LogLines::catchAll();

// One row per checked value. Lambdas without captures convert to the plain function pointer, and
// every getter is widened to 64 bits so that the flags and the byte-sized values fit one table.
struct Accessor {
    const char* name;
    std::uint64_t (*read)(const DeviceProperties&);
    std::uint64_t expected;
};

// What a register that knows none of the model queries reads as.
const Accessor kLegacyDefaults[] = {
    {"flags", [](const DeviceProperties& p) -> std::uint64_t { return p.getFlags(); }, 0x00006C200740A05AULL},
    {"font1Width", [](const DeviceProperties& p) -> std::uint64_t { return p.getFont1Width(); }, 12},
    {"font2Width", [](const DeviceProperties& p) -> std::uint64_t { return p.getFont2Width(); }, 24},
    {"firstDrawLine", [](const DeviceProperties& p) -> std::uint64_t { return p.getFirstDrawLine(); }, 1},
    {"innDigitCount", [](const DeviceProperties& p) -> std::uint64_t { return p.getInnDigitCount(); }, 12},
    {"rnmDigitCount", [](const DeviceProperties& p) -> std::uint64_t { return p.getRnmDigitCount(); }, 16},
    {"longRnmDigitCount", [](const DeviceProperties& p) -> std::uint64_t { return p.getLongRnmDigitCount(); }, 0},
    {"defaultTaxPassword", [](const DeviceProperties& p) -> std::uint64_t { return p.getDefaultTaxPassword(); }, 0},
    {"defaultAdminPassword", [](const DeviceProperties& p) -> std::uint64_t { return p.getDefaultAdminPassword(); }, 30},
    {"bluetoothTableNumber", [](const DeviceProperties& p) -> std::uint64_t { return p.getBluetoothTableNumber(); }, 0},
    {"taxFieldNumber", [](const DeviceProperties& p) -> std::uint64_t { return p.getTaxFieldNumber(); }, 6},
    {"maxCmdLength", [](const DeviceProperties& p) -> std::uint64_t { return p.getMaxCmdLength(); }, 255},
    {"maxDrawLineWidth", [](const DeviceProperties& p) -> std::uint64_t { return p.getMaxDrawLineWidth(); }, 64},
    {"maxDrawLineWidth512", [](const DeviceProperties& p) -> std::uint64_t { return p.getMaxDrawLineWidth512(); }, 64},
    {"maxDrawLineCount512", [](const DeviceProperties& p) -> std::uint64_t { return p.getMaxDrawLineCount512(); }, 950},
    {"FsTableNmb", [](const DeviceProperties& p) -> std::uint64_t { return p.getFsTableNmb(); }, 18},
    {"OfdTableNmb", [](const DeviceProperties& p) -> std::uint64_t { return p.getOfdTableNmb(); }, 19},
    {"embeddedTableNmb", [](const DeviceProperties& p) -> std::uint64_t { return p.getEmbeddedTableNmb(); }, 24},
    {"FFDVersionTableNumber", [](const DeviceProperties& p) -> std::uint64_t { return p.getFFDVersionTableNumber(); }, 0},
    {"FFDVersionFieldNumber", [](const DeviceProperties& p) -> std::uint64_t { return p.getFFDVersionFieldNumber(); }, 0},
    {"protocolVersion", [](const DeviceProperties& p) -> std::uint64_t { return p.getProtocolVersion(); }, 1},
    {"protocolSubversion", [](const DeviceProperties& p) -> std::uint64_t { return p.getProtocolSubversion(); }, 14},
    {"model", [](const DeviceProperties& p) -> std::uint64_t { return p.getModel(); }, 0},
    {"modelKind", [](const DeviceProperties& p) -> std::uint64_t { return p.getModelKind(); }, 0},
    {"fontCount", [](const DeviceProperties& p) -> std::uint64_t { return p.fontCount(); }, 2},
    {"font1 chars", [](const DeviceProperties& p) -> std::uint64_t { return DeviceProperties::charsPerLine(p.getFonts()[0]); }, 42},
    {"font2 char width", [](const DeviceProperties& p) -> std::uint64_t { return p.getFonts()[1].charWidth; }, 22},
    {"font2 print width", [](const DeviceProperties& p) -> std::uint64_t { return p.getFonts()[1].printWidth; }, 504},
    {"swapBytes", [](const DeviceProperties& p) -> std::uint64_t { return p.swapBytesInPrinting(); }, 1},
};

class LegacyModel : public testing::TestWithParam<emu::Framing> {};

// Checks three things in order: the values after the load, the password that went with the model
// queries, and that neither a second load nor the next ordinary command is disturbed. The model is
// switched to legacy before the first load, because a completed load is not repeated.
TEST_P(LegacyModel, ReadsAsTheBuiltInAnswersAsSystemAdministratorOnce) {
    ConnectedDevice d(GetParam());
    d.bench().control("model legacy");
    const DeviceProperties& p = d.device().getDeviceProperties();
    ASSERT_TRUE(p.isComplete());
    for (const Accessor& a : kLegacyDefaults) EXPECT_EQ(a.read(p), a.expected) << a.name;
    EXPECT_EQ(p.getName(), "unknown");
    // The UIN's table cannot be described by this model: logged, and the load still ends.
    EXPECT_EQ(p.getUIN(), "");
    EXPECT_FALSE(p.isUM());

    for (std::uint16_t code : {0x11, 0x26, 0x2D}) {
        const auto sent = d.bench().requestsOf(code);
        // Without this check the loop below would pass on an empty list and prove nothing about
        // the password.
        ASSERT_FALSE(sent.empty()) << code;
        // Refused unread, so the password is taken from the request bytes themselves.
        for (const auto& r : sent) {
            ASSERT_GE(r.request.size(), 5u);
            // The password follows the one-byte command code, lowest byte first: 1E 00 00 00 gives
            // 30. The top byte is widened to unsigned before the shift, since a value of 80 or
            // more shifted by 24 would not fit a signed int.
            const std::uint32_t password = r.request[1] | r.request[2] << 8 | r.request[3] << 16 | std::uint32_t{r.request[4]} << 24;
            EXPECT_EQ(password, emu::DEFAULT_SYS_ADMIN_PASSWORD) << code;
        }
    }
    const std::size_t before = d.requestCount();
    d.device().getDeviceProperties();
    EXPECT_EQ(d.requestCount(), before) << "a complete cache asks nothing";
    EXPECT_EQ(d.device().nativePrinter()->beep().result, 0);
    // The load used the system administrator's password, so this shows that the operator's
    // password set by the fixture is the one in force again afterwards.
    EXPECT_EQ(d.bench().requestsOf(0x13).back().password, emu::DEFAULT_OPERATOR_PASSWORD);
}

INSTANTIATE_TEST_SUITE_P(Framings, LegacyModel, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

// Goes through all 256 model numbers with the expected kind worked out from the two sets: 16 gives
// 1, 22 gives 0, and 100, which is in neither set, gives 2. With the second argument true the kind
// is 1 whatever the number.
TEST(ModelKind, EveryModelNumberFallsInItsFamily) {
    const std::set<unsigned> platform{16, 19, 20, 21, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 45, 46};
    std::set<unsigned> classic{150, 151, 200, 238, 239, 240, 243, 244, 248, 249, 250, 251, 252, 254, 255,
                               14, 15, 17, 18, 31, 43, 44, 47};
    for (unsigned n = 0; n <= 12; ++n) classic.insert(n);
    for (unsigned n = 22; n <= 26; ++n) classic.insert(n);
    for (unsigned n = 50; n <= 57; ++n) classic.insert(n);
    // The counter is wider than the byte it is cast to; an eight-bit counter would wrap from 255
    // to 0 and the loop would never end.
    for (unsigned model = 0; model <= 255; ++model) {
        const auto m = static_cast<std::uint8_t>(model);
        const std::uint8_t expected = platform.count(model) ? 1 : classic.count(model) ? 0 : 2;
        EXPECT_EQ(DeviceProperties::modelKindOf(m, false), expected) << model;
        EXPECT_EQ(DeviceProperties::modelKindOf(m, true), 1) << model;
    }
}

// The first three characters decide: 101, 001, 002, 801 and 802 count as marking registers, 010
// and 201 do not. The bare 802 shows that nothing has to follow the prefix, while 80 and the empty
// text are too short to match and give false.
TEST(ModelKind, UinPrefixesTellMarkingRegisters) {
    const struct {
        const char* uin;
        bool um;
    } cases[] = {{"1010000000000001", true}, {"0010000000000001", true}, {"0020000000000001", true},
                 {"8010000000000001", true}, {"802", true},  {"0100000000000001", false},
                 {"2010000000000001", false}, {"80", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(DeviceProperties::isUMNumber(c.uin), c.um) << c.uin;
}

// Model 100 would be kind 2 by its number alone, so a kind of 1 can come only from the flag. The
// summed request counts then show that this kind loads without touching the tables, which leaves
// isUM() false.
TEST(DeviceProperties, FlagTwentyThreeMakesKindOneAndNoUinIsRead) {
    ConnectedDevice d;
    d.state([](emu::RegisterState& s) {
        s.identity.model = 100;
        s.model.flags |= std::uint64_t{1} << 23;
    });
    const DeviceProperties& p = d.device().getDeviceProperties();
    EXPECT_EQ(p.getModelKind(), 1);
    EXPECT_FALSE(p.isUM());
    EXPECT_EQ(d.count(0x1F) + d.count(0x2D) + d.count(0x2E), 0u);
}

TEST(DeviceProperties, UinOfTableTwentyThreeDecidesMarkingSupport) {
    for (const auto& [uin, um] : {std::pair{"0010000000000001", true}, std::pair{"0100000000000001", false}}) {
        ConnectedDevice d;
        // The init-capture gives the lambda its own string, as a structured binding cannot be
        // captured by its plain name in C++17.
        d.state([uin = std::string(uin)](emu::RegisterState& s) {
            std::string wire(uin);
            // The 16 characters are padded with four zero bytes to a 20-byte field. The comparison
            // with the unpadded text below therefore also checks that the padding is dropped on
            // reading.
            wire.resize(20, '\0');
            s.settings.tables.set(23, 1, 11, emu::Bytes(wire.begin(), wire.end()));
        });
        const DeviceProperties& p = d.device().getDeviceProperties();
        EXPECT_EQ(p.getUIN(), uin);
        EXPECT_EQ(p.isUM(), um) << uin;
    }
}

// A refused UIN read differs from a refused font read, which fails the whole load: here the cache
// still becomes complete, with marking support reported as false.
TEST(DeviceProperties, AFailedUinReadIsLoggedAndTheLoadCompletes) {
    ConnectedDevice d;
    d.bench().control("fault result code=2D value=93");
    const DeviceProperties& p = d.device().getDeviceProperties();
    EXPECT_TRUE(p.isComplete());
    EXPECT_FALSE(p.isUM());
    bool logged = false;
    for (const auto& line : testsupport::LogLines::lines())
        logged = logged || (line.level == 'E' && line.message.rfind("unable to get UIN: ", 0) == 0);
    EXPECT_TRUE(logged);
}

// The fault hits the first font command, after the parameters, identity and firmware date are
// stored. The second load must then send three font commands, one for each emulated font, and
// repeat none of the earlier queries.
TEST(DeviceProperties, AFailedFontAnswerKeepsTheEarlierPartsAndTheNextLoadAsksForFontsOnly) {
    ConnectedDevice d;
    d.state([](emu::RegisterState& s) { s.printer.fonts.resize(3); });
    d.bench().control("fault result code=26 value=1");
    try {
        d.device().getDeviceProperties();
        FAIL() << "the refused font command fails the load";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 1);
    }
    // properties() shows the cache as the failed load left it; getDeviceProperties() at this point
    // would resume the load and hide the partial state.
    const DeviceProperties& partial = d.device().properties();
    EXPECT_TRUE(partial.hasState(DeviceProperties::kModelParameters | DeviceProperties::kModelIdentity |
                                 DeviceProperties::kFirmwareDate));
    EXPECT_FALSE(partial.hasState(DeviceProperties::kFonts));

    // Taken after the failure, so the refused font command is not counted among the three expected
    // below.
    const std::size_t first = d.requestCount();
    const DeviceProperties& p = d.device().getDeviceProperties();
    EXPECT_EQ(p.fontCount(), 3u);
    const auto again = codesOf(d.since(first));
    EXPECT_EQ(std::count(again.begin(), again.end(), 0x26), 3);
    for (std::uint16_t code : {0xF7, 0xFC, 0x11}) EXPECT_EQ(std::count(again.begin(), again.end(), code), 0) << code;
}

// The delayed answer to F7 keeps the first load busy while the other thread arrives. Either thread
// may come first; the later one must use that result, so the counts stay at one.
TEST(DeviceProperties, TwoThreadsLoadingAtOnceSendOneSetOfCommands) {
    ConnectedDevice d;
    d.bench().control("fault delay code=F7 value=100");
    auto other = std::async(std::launch::async, [&] { return d.device().getDeviceProperties().getModel(); });
    d.device().getDeviceProperties();
    // Waits for the other thread before counting, and passes on an exception thrown there.
    other.get();
    EXPECT_EQ(d.count(0xF7), 1u);
    EXPECT_EQ(d.count(0xFC), 1u);
}

// Thread order varies from run to run, so five rounds are played, each on a new device because a
// filled cache would no longer need a load. The delay widens the time in which printing asks for
// parameters that are still being loaded.
TEST(DeviceProperties, LoadingWhileAnotherThreadPrintsNeverDeadlocks) {
    for (int round = 0; round < 5; ++round) {
        ConnectedDevice d;
        d.bench().control("fault delay code=F7 value=20");
        EXPECT_EQ(d.device().nativePrinter()->openSession().result, 0);
        auto loading = std::async(std::launch::async, [&] { return d.device().getDeviceProperties().fontCount(); });
        // A sale's text serializer asks the device object for the model parameters.
        auto printing = std::async(std::launch::async, [&] {
            return d.device().nativePrinter()->sale(toWireNumber<5>(1000), toWireNumber<5>(100), 1, 0, 0, 0, 0, "Хлеб").result;
        });
        ASSERT_EQ(loading.wait_for(20s), std::future_status::ready) << "deadlock";
        ASSERT_EQ(printing.wait_for(20s), std::future_status::ready) << "deadlock";
        EXPECT_GT(loading.get(), 0u);
        EXPECT_EQ(printing.get(), 0);
        // Both threads need the parameters, yet F7 goes out once, whichever of them starts the
        // load.
        EXPECT_EQ(d.count(0xF7), 1u);
    }
}

TEST(DeviceProperties, OldFirmwareSwapsBytesByItsCalendarDateInAnyZone) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; from here on the pointer only
    // tells whether the variable existed.
    const std::string restore = saved ? saved : "";
    const struct {
        std::array<std::uint8_t, 3> date;
        bool flag26;
        std::uint8_t model;
        bool swaps;
    } cases[] = {
        {{22, 3, 18}, false, 0, true},  {{22, 3, 18}, true, 0, false}, {{23, 3, 18}, false, 0, false},
        {{1, 3, 18}, false, 100, true}, {{1, 3, 18}, false, 19, false}, {{1, 3, 18}, true, 19, true},
    };
    // These zones lie 25 hours apart, on both sides of UTC. A date that passed through local time
    // in one place and UTC in another could slip by a day, and the rows with first byte 22 and 23
    // sit directly on the limit where the answer changes.
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (const auto& c : cases) {
            // Each case needs its own device, since the date, model and flags are cached by the
            // first load.
            ConnectedDevice d;
            d.state([&](emu::RegisterState& s) {
                s.firmware.date = c.date;
                s.identity.model = c.model;
                // The bit is set or cleared explicitly, so the emulator's default flags cannot
                // decide a case.
                s.model.flags = c.flag26 ? (s.model.flags | (1ULL << 26)) : (s.model.flags & ~(1ULL << 26));
            });
            EXPECT_EQ(d.device().getDeviceProperties().swapBytesInPrinting(), c.swaps)
                << zone << " " << int(c.date[0]) << "." << int(c.date[1]) << " model " << int(c.model);
        }
    }
    // A variable that was absent is removed, not set to empty, because the C library treats the
    // two differently. This keeps the last zone from leaking into later tests.
    if (saved) ::setenv("TZ", restore.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

// The line length is print width divided by character width: 120 / 12 is 10 characters for font 1,
// and 120 / 24 is 5 for font 2. Alignment 1 pads on the right, 2 on both sides, 3 on the left, and
// 0 adds nothing. ABCDE fills font 2 exactly and comes back unchanged.
TEST(DeviceProperties, AlignLineUsesTheLoadedFontWidths) {
    ConnectedDevice d;
    d.state([](emu::RegisterState& s) { s.printer.fonts = {{120, 12, 24}, {120, 24, 45}}; });
    const struct {
        const char* text;
        int alignment;
        std::uint8_t font;
        const char* expected;
    } cases[] = {{"AB", 1, 1, "AB        "}, {"AB", 2, 1, "    AB    "}, {"AB", 3, 1, "        AB"},
                 {"AB", 0, 1, "AB"},         {"AB", 3, 2, "   AB"},      {"ABCDE", 2, 2, "ABCDE"}};
    for (const auto& c : cases) EXPECT_EQ(d.device().alignLine(c.text, c.alignment, c.font), c.expected) << c.text;
    // Fonts count from 1, so with two loaded both 0 and 3 are refused. ABCDEF is one character
    // longer than the 5 that font 2 holds, and is rejected instead of being cut.
    for (const auto& [text, font, message] : {std::tuple{"AB", 0, "unknown font"}, std::tuple{"AB", 3, "unknown font"},
                                              std::tuple{"ABCDEF", 2, "please split string before align"}}) {
        try {
            d.device().alignLine(text, 1, static_cast<std::uint8_t>(font));
            // Does not leave the test as FAIL would, so the remaining cases still run.
            ADD_FAILURE() << text;
        } catch (const OutOfRangeException& e) {
            EXPECT_EQ(e.code(), -9);
            // All three refusals share the code -9, so only the message tells them apart; it is
            // compared as text, not by pointer.
            EXPECT_STREQ(e.what(), message);
        }
    }
}

// The load comes first so that the cleared bit 36 is known when the description is asked for. The
// answer must then equal the built-in text in the current language, whichever that is, with
// nothing sent to the register for it.
TEST(DeviceProperties, ACompleteCacheWithoutTheErrorTextCommandSendsNoErrorTextRequest) {
    ConnectedDevice d;
    d.state([](emu::RegisterState& s) { s.model.flags &= ~(1ULL << 36); });
    d.device().getDeviceProperties();
    EXPECT_EQ(d.device().getErrorDescription(2), errorText(2, currentLanguage()));
    EXPECT_EQ(d.count(0x6B), 0u);
}

}  // namespace
}  // namespace orvanta::test
