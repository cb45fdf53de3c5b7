// The driver's command facade against the emulated printer and settings over the packet
// framing on TCP: lines in every font, a barcode line, tables, port settings, the clock, the
// model, raw commands and the reboot.
#include <gtest/gtest.h>

#include "device/protocol/commands/device_time.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_options.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/local_moment.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/io/io_layer.hpp"

namespace {

using namespace std::chrono_literals;
namespace emu = orvanta::emulator;
using Bytes = std::vector<std::uint8_t>;

// Runs the real driver against an emulator of its own for each test. A check can therefore look at
// both ends: the result the facade returns and the state or journal the emulator holds.
class PrinterThroughTheFacade : public testing::Test {
protected:
    PrinterThroughTheFacade() {
        emu::EmulatorSettings settings;
        settings.framing = emu::Framing::V2;
        emulator_ = std::make_unique<emu::Emulator>(settings);
        // The timeout is appended with an ampersand, so the address from listenTcp() must already
        // have a query part.
        uri_ = emulator_->listenTcp().uri + "&timeout=2000";
        printer_ = std::make_unique<orvanta::NativeFiscalPrinter>(
            orvanta::getProtocolFromString(uri_, ventrix::IoLayer::createFromURI(uri_)), true);
    }

    template <class F>
    auto state(F&& f) {
        return emulator_->model().with(std::forward<F>(f));
    }

    // Declared before printer_ and so destroyed after it: the driver lets go of the connection
    // while the emulator still exists.
    std::unique_ptr<emu::Emulator> emulator_;
    std::string uri_;
    std::unique_ptr<orvanta::NativeFiscalPrinter> printer_;
};

TEST_F(PrinterThroughTheFacade, LineInEveryFontIsFoundInTheJournal) {
    auto fonts = printer_->readFontParametrs(1);
    ASSERT_EQ(fonts.result, 0);
    // Fonts count from 1 up to the number the device itself reports, while the journal counts from
    // 0, hence the font - 1 below.
    for (std::uint8_t font = 1; font <= fonts.fontCount; ++font)
        ASSERT_EQ(printer_->printBasicLineWithFont(2, font, "Итог шрифтом " + std::to_string(font)).result, 0);
    EXPECT_EQ(printer_->printBasicLine(2, "Спасибо").result, 0);
    auto journal = state([](emu::RegisterState& s) { return s.printer.journal; });
    // One line for each font and the plain line after them. A command that printed twice or not at
    // all would shift this count.
    ASSERT_EQ(journal.size(), fonts.fontCount + 1u);
    for (std::uint8_t font = 1; font <= fonts.fontCount; ++font) {
        EXPECT_EQ(journal[font - 1].font, font);
        EXPECT_EQ(journal[font - 1].text, "Итог шрифтом " + std::to_string(font));
    }
    EXPECT_EQ(journal.back().text, "Спасибо");
}

TEST_F(PrinterThroughTheFacade, BarcodeLineCarriesItsAlignment) {
    Bytes line(10, 0xF0);
    ASSERT_EQ(printer_->printBarcodeLine(2, 1, line).result, 0);
    auto printed = state([](emu::RegisterState& s) { return s.printer.journal.at(0); });
    EXPECT_EQ(printed.repeat, 2);
    EXPECT_EQ(printed.alignment, 1);
    // The alignment must not end up in the picture: if the register took it for data, there would
    // be eleven bytes here and not ten.
    EXPECT_EQ(printed.data, line);
}

TEST_F(PrinterThroughTheFacade, TableFieldsAndStructure) {
    // Table text passes through the facade as Windows-1251 in both directions, unlike the printed
    // lines above, which are given and found as UTF-8.
    std::string text = ventrix::utf8ToCp1251("Добро пожаловать");
    ASSERT_EQ(printer_->writeTable(4, 1, 1, text, 40).result, 0);
    auto read = printer_->readTable(4, 1, 1, 0, 40);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(read.text, text);
    ASSERT_EQ(printer_->writeTable(6, 2, 1, 2000u, 2).result, 0);
    // The fourth argument chooses how the value is returned: 1 fills number, while the 0 used for
    // the text field above fills text.
    EXPECT_EQ(printer_->readTable(6, 2, 1, 1, 2).number, 2000u);
    // 20000 fits into two bytes but exceeds the field's maximum of 10000, so it is the register
    // that refuses it, with 51.
    EXPECT_EQ(printer_->writeTable(6, 2, 1, 20000u, 2).result, 51);

    auto table = printer_->tableStructure(4);
    ASSERT_EQ(table.result, 0);
    EXPECT_EQ(table.name, ventrix::utf8ToCp1251("Текст в чеке"));
    EXPECT_EQ(table.rowCount, 14);
    EXPECT_EQ(table.fieldCount, 2);
    auto field = printer_->tableFieldStructure(6, 1);
    ASSERT_EQ(field.result, 0);
    // The structure uses 0 for a numeric field, the reverse of the argument of readTable, where 1
    // asks for a number.
    EXPECT_EQ(field.type, 0);
    EXPECT_EQ(field.size, 2);
    EXPECT_EQ(field.minValue, 0u);
    EXPECT_EQ(field.maxValue, 10000u);
    EXPECT_EQ(printer_->tableStructure(99).result, 93);
}

// Compares codes and not milliseconds: the register has to return what encodeExchangeTimeout makes
// of the value, so rounding by the encoder does not count as an error.
TEST_F(PrinterThroughTheFacade, ExchangeTimeoutCodesComeBackUnchanged) {
    std::vector<std::int64_t> timeouts;
    // The step widens with the value: 1 ms up to 150, 150 ms up to 14850 and 15 seconds from 15000
    // to 120000. The bounds meet without repeating a value.
    for (std::int64_t ms = 0; ms <= 150; ++ms) timeouts.push_back(ms);
    for (std::int64_t ms = 300; ms < 15000; ms += 150) timeouts.push_back(ms);
    for (std::int64_t ms = 15000; ms <= 120000; ms += 15000) timeouts.push_back(ms);
    for (std::int64_t ms : timeouts) {
        ASSERT_EQ(printer_->setExchangeOptions(2, 6, ms).result, 0) << ms;
        auto options = printer_->getExchangeOptions(2);
        ASSERT_EQ(options.result, 0);
        // The speed is checked with each timeout, since both travel in one command and a slip in
        // the layout would show in either.
        EXPECT_EQ(options.baudRate, 6);
        EXPECT_EQ(options.timeout, orvanta::encodeExchangeTimeout(ms)) << ms;
    }
}

TEST_F(PrinterThroughTheFacade, ClockSetThroughTheFacadeShowsInTheLongStatus) {
    // Nine seconds past the minute leaves some fifty seconds for the commands before the minute
    // read back could change. The seconds are not compared, as the clock runs on.
    auto when = testsupport::localMoment(2023, 12, 31, 14, 5, 9);
    ASSERT_EQ(printer_->timeProgramm(when).result, 0);
    ASSERT_EQ(printer_->dateProgramm(when).result, 0);
    ASSERT_EQ(printer_->dateConfirmation(when).result, 0);
    auto status = printer_->readLongStatus();
    ASSERT_EQ(status.result, 0);
    // Day, month and the year's last two digits.
    EXPECT_EQ(status.date, (orvanta::DeviceDate{31, 12, 23}));
    EXPECT_EQ(status.time[0], 14);
    EXPECT_EQ(status.time[1], 5);
}

TEST_F(PrinterThroughTheFacade, ModelRawCommandSerialAndErrorText) {
    auto model = printer_->getDeviceModelWide();
    ASSERT_EQ(model.result, 0);
    EXPECT_TRUE(model.hasParameter(37));
    EXPECT_EQ(model.maxDrawLineWidth, 64);
    EXPECT_EQ(model.fsTableNumber, 18);

    auto raw = printer_->protocolRider(Bytes{0x13, 0x1E, 0x00, 0x00, 0x00});
    ASSERT_EQ(raw.result, 0);
    // The facade strips the command code and the result, so only the field after them is left,
    // here the operator number.
    EXPECT_EQ(raw.data, Bytes{0x1E});

    ASSERT_EQ(printer_->programFactorySerial("123456").result, 0);
    EXPECT_EQ(printer_->readLongStatus().serialNumber, 123456u);
    // The driver itself keeps a serial number with a letter from the wire; sent raw, the
    // register refuses it and describes why.
    EXPECT_EQ(printer_->programFactorySerial("12345A").result, 51);
    // 0x11 belongs to the long status read a few lines above. That it is still the last request
    // proves that the bad serial number never reached the wire.
    EXPECT_EQ(emulator_->waitForJournal(0, 2s)->requests().back().code, 0x11);
    Bytes bad{0xFE, 0xF5};
    for (char ch : std::string("000000000012345A")) bad.push_back(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(printer_->protocolRider(bad).result, 51);
    // Must follow the refused command directly, because it describes the last error.
    EXPECT_EQ(printer_->getLastErrorDescription().description, "Incorrect command parameters");
}

TEST_F(PrinterThroughTheFacade, RebootAnswersThenTheConnectionIsGone) {
    ASSERT_EQ(printer_->reboot().result, 0);
    auto journal = emulator_->waitForJournal(0, 2s);
    ASSERT_TRUE(journal);
    // Waiting for the close first keeps the beep below from being sent while the old connection is
    // still up.
    EXPECT_TRUE(journal->waitClosed(2s));
    EXPECT_NE(printer_->beep().result, 0);
}

}  // namespace
