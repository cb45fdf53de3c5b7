// The facade against the register emulator: whole receipts, shifts and fiscal-storage
// documents, the way the device services and the classic operations will drive them.
#include <algorithm>

#include <gtest/gtest.h>

#include "device/protocol/commands/device_time.hpp"
#include "device/protocol/device_context.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_options.hpp"
#include "emulator/emulator.hpp"
#include "emulator/model/fs_tlv.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tests/support/serializer_device_context.hpp"

using namespace std::chrono_literals;
using namespace orvanta;
namespace emu = orvanta::emulator;

namespace {

// Packs an integer into a five-byte wire number. The tests below count prices in hundredths, so
// 25000 stands for 250.00, and sums use the same unit.
Amount5 amount(std::uint64_t value) { return toWireNumber<5>(value); }
// Packs a six-byte quantity counted in millionths, so one piece is 1000000. The classic sale calls
// take thousandths in an Amount5 instead, where one piece is 1000; mixing the two is off by a
// factor of a thousand.
Number6 quantity6(std::uint64_t value) { return toWireNumber<6>(value); }
// The register works out an item's sum and tax itself when given all ones.
const Amount5 kComputed = amount(0xFFFFFFFFFF);

// One way to reach the emulator. The name becomes the test's suffix, and pty picks a
// pseudo-terminal over a TCP listener.
struct Road {
    const char* name;
    emu::Framing framing;
    bool pty;
};

// Ties an emulator to a printer facade connected to it through a real endpoint, so a test can send
// commands on one side and inspect the register's state on the other.
class EmulatedRegister {
public:
    // The endpoint is opened from the emulator in the initialiser list, and the printer is built
    // in the body because it needs the finished URI. Nothing is sent to the register here; the
    // tests call connect() themselves.
    EmulatedRegister(emu::Framing framing, bool pty, bool widePlatform = false)
        : emulator_(settings(framing, widePlatform)), endpoint_(pty ? emulator_.openPty() : emulator_.listenTcp()) {
        // The timeout is joined with an ampersand, which relies on the endpoint's URI already
        // having a query part.
        const std::string uri = endpoint_.uri + "&timeout=2000";
        printer_ = std::make_unique<NativeFiscalPrinter>(
            getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri)));
    }

    NativeFiscalPrinter& printer() { return *printer_; }
    emu::Emulator& emulator() { return emulator_; }

    // Runs the callable on the emulator's model and passes on its result. The plain auto return
    // type drops references, so a returned value is a copy and not a view into the register's
    // state.
    template <class F>
    auto state(F&& f) {
        return emulator_.model().with(std::forward<F>(f));
    }

private:
    // Static because it runs while emulator_ is still being initialised, before any member may be
    // used.
    static emu::EmulatorSettings settings(emu::Framing framing, bool widePlatform) {
        emu::EmulatorSettings s;
        s.framing = framing;
        s.widePlatform = widePlatform;
        return s;
    }

    // The declaration order matters: endpoint_ is initialised from emulator_, and since
    // destruction runs backwards the printer goes first, while the emulator it talks to still
    // exists.
    emu::Emulator emulator_;
    emu::Endpoint endpoint_;
    std::unique_ptr<NativeFiscalPrinter> printer_;
};

class FacadeShift : public ::testing::TestWithParam<Road> {
protected:
    // GetParam() may be used in a member initialiser because the framework sets the parameter
    // before it constructs the fixture. reg has to stay above printer, which is a reference into
    // it.
    EmulatedRegister reg{GetParam().framing, GetParam().pty};
    NativeFiscalPrinter& printer = reg.printer();
};

TEST_P(FacadeShift, SellsTwoCyrillicItemsClosesWithChangeMovesCashAndClosesTheShift) {
    ASSERT_EQ(printer.connect().result, 0);
    EXPECT_EQ(printer.openSession().result, 0);
    // A quantity of 1000 thousandths is one piece, so this line adds 25000.
    EXPECT_EQ(printer.sale(amount(1000), amount(25000), 1, 1, 0, 0, 0, "Сыр").result, 0);
    // Three pieces at 4990 make 14970, and 25000 + 14970 gives the subtotal of 39970. Department 3
    // is checked in the stored receipt further down.
    EXPECT_EQ(printer.sale(amount(3000), amount(4990), 3, 2, 0, 0, 0, "Чай").result, 0);
    const auto subtotal = printer.subTotal();
    EXPECT_EQ(subtotal.result, 0);
    EXPECT_EQ(fromWireNumber(subtotal.subtotal), 39970u);
    // The first amount is the cash handed over: 50000 - 39970 leaves 10030 in change.
    const auto closed = printer.closeCheck(amount(50000), amount(0), amount(0), amount(0), 0, 0, 0, 0, 0, "Спасибо");
    EXPECT_EQ(closed.result, 0);
    EXPECT_EQ(fromWireNumber(closed.change), 10030u);

    reg.state([](emu::RegisterState& s) {
        // A fatal assertion inside this lambda leaves the lambda and not the test. It still keeps
        // the indexing below from running on an empty list.
        ASSERT_EQ(s.books.closedReceipts.size(), 1u);
        const auto& receipt = s.books.closedReceipts[0];
        ASSERT_EQ(receipt.receipt.lines.size(), 2u);
        // The facade takes UTF-8 and the register stores one byte per letter in code page 1251, so
        // "Сыр" arrives as D1 FB F0.
        EXPECT_EQ(receipt.receipt.lines[0].text, "\xD1\xFB\xF0");
        EXPECT_EQ(receipt.receipt.lines[1].text, "\xD7\xE0\xE9");
        EXPECT_EQ(receipt.receipt.lines[1].department, 3);
        EXPECT_EQ(receipt.total, 39970u);
        EXPECT_EQ(receipt.change, 10030u);
    });

    // Asks the register anew at each call, so the same lambda shows the drawer before and after
    // the cash is moved. After the sale it holds the cash received less the change, 50000 - 10030
    // = 39970; the cash-in of 10000 raises that to 49970.
    const auto drawer = [&] { return printer.cashRegisterRequest(std::uint8_t{241}).contents; };
    EXPECT_EQ(drawer(), 39970u);
    EXPECT_EQ(printer.cashIn(amount(10000)).result, 0);
    EXPECT_EQ(drawer(), 49970u);

    EXPECT_EQ(printer.printReportWithCleaning().result, 0);
    // The register's own refusal comes back as its code: the shift is closed.
    EXPECT_EQ(printer.sale(amount(1000), amount(100), 1, 0, 0, 0, 0, "Чай").result, 61);
}

// A character outside code page 1251 must not fail the sale. The four UTF-8 bytes of the emoji
// become one question mark, while the letters and the space before it are kept.
TEST_P(FacadeShift, AnItemTextWithAnEmojiReachesTheReceiptWithAMark) {
    ASSERT_EQ(printer.connect().result, 0);
    ASSERT_EQ(printer.openSession().result, 0);
    EXPECT_EQ(printer.sale(amount(1000), amount(100), 1, 0, 0, 0, 0, "Сок \xF0\x9F\x8D\x8A").result, 0);
    reg.state([](emu::RegisterState& s) {
        // The receipt has not been closed, so it is looked up as the current one and not among
        // closedReceipts.
        ASSERT_TRUE(s.books.receipt);
        ASSERT_EQ(s.books.receipt->lines.size(), 1u);
        EXPECT_EQ(s.books.receipt->lines[0].text, "\xD1\xEE\xEA ?");
    });
    // Cancelling also shows that the register still accepts commands after the replaced character.
    EXPECT_EQ(printer.cancelCheck().result, 0);
}

// Compares the decoded answers with the emulator's own state instead of fixed literals, so a
// change to the emulated model does not break the test.
TEST_P(FacadeShift, StatusAndModelAreDecoded) {
    ASSERT_EQ(printer.connect().result, 0);
    const auto status = printer.readLongStatus();
    ASSERT_EQ(status.result, 0);
    const auto wide = printer.getDeviceModelWide();
    ASSERT_EQ(wide.result, 0);
    const auto model = printer.getDeviceModel();
    ASSERT_EQ(model.result, 0);
    reg.state([&](emu::RegisterState& s) {
        EXPECT_EQ(status.operatorNumber, emu::SYS_ADMIN_OPERATOR);
        // The firmware keeps its version as two characters, and the facade reports them with a dot
        // between: '1' and '2' would read "1.2".
        const std::string version{s.firmware.version[0], '.', s.firmware.version[1]};
        EXPECT_EQ(status.softVersion, version);
        EXPECT_EQ(status.serialNumber, s.status.serialNumber);
        EXPECT_EQ(status.mode, 4);
        EXPECT_EQ(wide.flags, s.model.flags);
        EXPECT_EQ(wide.maxCommandLength, s.model.maxCommandLength);
        EXPECT_EQ(wide.maxDrawLineWidth, s.model.drawLineWidth);
        EXPECT_EQ(wide.fsTableNumber, s.model.tables[0]);
        EXPECT_EQ(model.description, s.identity.description);
    });
}

TEST_P(FacadeShift, ARawCommandIsAnsweredLikeItsOwnMethod) {
    ASSERT_EQ(printer.connect().result, 0);
    // The bytes are the command code 0x13, the one beep() sends, and its four-byte operand.
    // Framing is added by the protocol, so it must not be part of this vector.
    const auto raw = printer.protocolRider(std::vector<std::uint8_t>{0x13, 0x1E, 0x00, 0x00, 0x00});
    EXPECT_EQ(raw.result, 0);
    EXPECT_EQ(raw.command, 0x13);
    // The command code and the result are split off into their own fields, which leaves only the
    // operator number as data.
    EXPECT_EQ(raw.data, std::vector<std::uint8_t>{emu::SYS_ADMIN_OPERATOR});
}

// Two entries are enough to run both framings and both transports once each, without all four
// combinations.
const Road kRoads[] = {{"V1OverTcp", emu::Framing::V1, false}, {"V2OverPty", emu::Framing::V2, true}};
// The framework requires test names to be unique and free of spaces and punctuation, so a new road
// needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Emulator, FacadeShift, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FacadePlainTransfer, TheNextCommandTravelsPlainOverTcp) {
    EmulatedRegister reg(emu::Framing::V1, false);
    NativeFiscalPrinter& printer = reg.printer();
    ASSERT_EQ(printer.connect().result, 0);
    ASSERT_EQ(printer.plainTransferModeOn().result, 0);
    // setPlainTransfer is called on the concrete V1 class, hence the cast. It yields null for
    // another protocol, so the check has to come before the call. The printer keeps ownership of
    // the object.
    auto* v1 = dynamic_cast<ProtocolV1*>(printer.getProtocol().get());
    ASSERT_NE(v1, nullptr);
    // The command above switches the register over, and this call switches the host's side. Both
    // must agree before the next command is sent.
    v1->setPlainTransfer(true);
    EXPECT_EQ(printer.beep().operatorNumber, emu::SYS_ADMIN_OPERATOR);
    // The journal may fail to arrive within the second, so the result is tested before it is
    // dereferenced.
    const auto journal = reg.emulator().waitForJournal(0, 1s);
    ASSERT_TRUE(journal);
    const auto received = journal->bytes(emu::Direction::Received);
    // The leading 5 counts the command byte and its four operand bytes. No checksum follows: a
    // framed message would end in the exclusive-or of these bytes, 05 ^ 13 ^ 1E = 08, and the tail
    // would then not match.
    const std::vector<std::uint8_t> plainBeep{0x05, 0x13, 0x1E, 0x00, 0x00, 0x00};
    // Keeps the iterator arithmetic below within the buffer. Only the tail is compared because the
    // traffic of the earlier commands comes before it.
    ASSERT_GE(received.size(), plainBeep.size());
    EXPECT_TRUE(std::equal(plainBeep.begin(), plainBeep.end(), received.end() - plainBeep.size()));
}

// Every top-level block of a document, read until the storage has none left.
std::vector<std::vector<std::uint8_t>> readDocumentBlocks(NativeFiscalPrinter& printer, std::uint32_t number,
                                                          std::size_t& announced) {
    // The request selects the document that the reads below walk through, so it has to come first;
    // a read without it is refused.
    const auto head = printer.fsDocTLVRequest(number);
    EXPECT_EQ(head.result, 0);
    announced = head.dataLength;
    std::vector<std::vector<std::uint8_t>> blocks;
    // The limit ends the loop even if the storage never reports its end. A document of more than
    // 100 blocks would be cut short and fail the length check in the caller.
    for (int i = 0; i < 100; ++i) {
        auto block = printer.fsDocTLVRead();
        if (block.result != 0) {
            EXPECT_EQ(block.result, 8);  // nothing more
            break;
        }
        blocks.push_back(std::move(block.tlv));
    }
    return blocks;
}

std::uint16_t tagOf(const std::vector<std::uint8_t>& block) {
    // The tag is stored low byte first: 23 04 gives 0x0423, which is 1059. The block must hold at
    // least two bytes, as nothing here checks its size.
    return static_cast<std::uint16_t>(block[0] | block[1] << 8);
}

class FacadeFiscalStorage : public ::testing::Test {
protected:
    EmulatedRegister reg{emu::Framing::V2, false};
    NativeFiscalPrinter& printer = reg.printer();

    // The storage's own start command goes between connecting and opening the session. A failed
    // assertion returns from this helper only, and the calling test carries on.
    void openSession() {
        ASSERT_EQ(printer.connect().result, 0);
        ASSERT_EQ(printer.startOpenSession().result, 0);
        ASSERT_EQ(printer.openSession().result, 0);
    }
    // Sells one line with the sum and the tax left for the register to work out, so a test gives
    // just quantity, price and text.
    BaseResponse item(std::uint64_t millionths, std::uint64_t price, const std::string& text) {
        return printer.operateV2(1, quantity6(millionths), amount(price), kComputed, kComputed, 1, 1, 4, 1, text);
    }
    // Fills the first two of the sixteen payment sums. The braces set the other fourteen to zero,
    // and the tax sums are left at zero in the same way.
    CloseFsCheckExCommand::Fields close(std::uint64_t cash, std::uint64_t card) {
        std::array<Amount5, 16> sums{};
        sums[0] = amount(cash);
        sums[1] = amount(card);
        return printer.closeFsCheckEx(sums, 0, {}, 1, "");
    }
};

TEST_F(FacadeFiscalStorage, AReceiptOfTwoItemsIsClosedWithTwoPaymentsAndReadBack) {
    openSession();
    ASSERT_EQ(item(1000000, 10000, "Молоко").result, 0);
    ASSERT_EQ(item(2000000, 2550, "Хлеб").result, 0);
    // One piece at 10000 and two at 2550 make 15100. The payments are 10000 + 6000 = 16000, which
    // leaves 900 in change.
    const auto closed = close(10000, 6000);
    ASSERT_EQ(closed.result, 0);
    EXPECT_EQ(fromWireNumber(closed.change), 900u);
    EXPECT_NE(closed.fiscalSign, 0u);

    // Looks the document up by the number that closing returned, so the type, sign and total come
    // from the storage and not from the closing answer.
    const auto found = printer.findFiscalDocOnNumber(closed.documentNumber);
    ASSERT_EQ(found.result, 0);
    EXPECT_EQ(found.documentType, 3);
    EXPECT_EQ(found.documentNumber, closed.documentNumber);
    EXPECT_EQ(found.fiscalSign, closed.fiscalSign);
    EXPECT_EQ(found.operationType, 1);
    EXPECT_EQ(fromWireNumber(found.amount), 15100u);

    std::size_t announced = 0;
    const auto blocks = readDocumentBlocks(printer, closed.documentNumber, announced);
    std::size_t total = 0;
    std::vector<std::uint8_t> firstItem;
    for (const auto& block : blocks) {
        total += block.size();
        // Both items carry tag 1059; the emptiness test keeps the first one, whose name is checked
        // below.
        if (tagOf(block) == 1059 && firstItem.empty()) firstItem = block;
    }
    // The blocks are whole, with their headers, so their sizes have to add up to the length
    // announced for the document.
    EXPECT_EQ(total, announced);
    ASSERT_FALSE(firstItem.empty());
    std::vector<std::uint8_t> name;
    // An item block is a container: two bytes of tag and two of length, then nested blocks. The
    // search must start past those four bytes. The block it finds has its own header, which is
    // skipped again below.
    ASSERT_TRUE(emu::findTlv(std::vector<std::uint8_t>(firstItem.begin() + 4, firstItem.end()), 1030, name));
    // The item's name in the register's code page: "Молоко".
    EXPECT_EQ(std::vector<std::uint8_t>(name.begin() + 4, name.end()),
              (std::vector<std::uint8_t>{0xCC, 0xEE, 0xEB, 0xEE, 0xEA, 0xEE}));
}

TEST_F(FacadeFiscalStorage, AMarkingCodeIsCheckedAcceptedAndBoundToAnItem) {
    openSession();
    const std::string code = "010460043993125621JgXJ5.T123456";
    const std::vector<std::uint8_t> codeBytes(code.begin(), code.end());
    const auto checked = printer.checkMarkingItem(1, 0, codeBytes, {});
    ASSERT_EQ(checked.result, 0);
    EXPECT_EQ(printer.getMarkingCheckState().checkStatus, 1);
    // The code is accepted after its check and before it is bound, in the order check, accept,
    // bind, sell.
    EXPECT_EQ(printer.acceptOrDeclineMarkingCode(1).status, 1);
    const auto bound = printer.assignMark(code, 1);
    ASSERT_EQ(bound.result, 0);
    EXPECT_TRUE(bound.hasCheckResult);
    // Binding repeats the result of the check made earlier, which shows that the register matched
    // the two by the code.
    EXPECT_EQ(bound.check.localResult, checked.check.localResult);
    ASSERT_EQ(item(1000000, 15000, "Сок").result, 0);
    const auto closed = close(15000, 0);
    ASSERT_EQ(closed.result, 0);
    reg.state([&](emu::RegisterState& s) {
        const auto* document = s.fs.find(closed.documentNumber);
        ASSERT_NE(document, nullptr);
        // The code must appear byte for byte in the stored document. std::search returns the end
        // of the range when it finds nothing.
        EXPECT_NE(std::search(document->tlv.begin(), document->tlv.end(), codeBytes.begin(), codeBytes.end()),
                  document->tlv.end());
    });
}

TEST_F(FacadeFiscalStorage, RefusedSequencesComeBackAsTheStoragesResult) {
    ASSERT_EQ(printer.connect().result, 0);
    // No session is open: the item is refused by the storage, not by the facade.
    EXPECT_EQ(item(1000000, 100, "Чай").result, emu::result::SHIFT_CLOSED);
    // Reading a document's data before asking for the document.
    EXPECT_EQ(printer.fsDocTLVRead().result, emu::fs_result::BAD_STATE);
}

}  // namespace

namespace {

class FacadeSettings : public ::testing::Test {
protected:
    // Connects before each test body. A fatal failure here makes the framework skip the body, so
    // the tests can assume a live connection.
    void SetUp() override { ASSERT_EQ(printer.connect().result, 0); }

    EmulatedRegister reg{emu::Framing::V1, false};
    NativeFiscalPrinter& printer = reg.printer();
};

TEST_F(FacadeSettings, ATableFieldIsWrittenAndReadBack) {
    // The device-table cache hands texts over in the register's code page.
    const std::string line = ventrix::utf8ToCp1251("Добро пожаловать");
    // The text takes 16 bytes of the 40-byte field. It must come back at its own length, without
    // filler, or the comparison below would fail.
    ASSERT_EQ(printer.writeTable(4, 2, 1, line, 40).result, 0);
    const auto text = printer.readTable(4, 2, 1, 0, 40);
    ASSERT_EQ(text.result, 0);
    EXPECT_EQ(text.text, line);

    // The braced type makes the value a 32-bit number instead of a text. In the read calls the
    // fourth argument makes the same choice: 0 for text above, 1 for a number here.
    ASSERT_EQ(printer.writeTable(1, 1, 4, std::uint32_t{7}, 1).result, 0);
    const auto number = printer.readTable(1, 1, 4, 1, 1);
    ASSERT_EQ(number.result, 0);
    EXPECT_EQ(number.number, 7u);
}

TEST_F(FacadeSettings, TableAndFieldStructuresAreRead) {
    const auto table = printer.tableStructure(1);
    ASSERT_EQ(table.result, 0);
    EXPECT_EQ(ventrix::cp1251ToUtf8(table.name), "Тип и режим кассы");
    EXPECT_EQ(table.rowCount, 1);
    EXPECT_EQ(table.fieldCount, 50);

    const auto hallNumber = printer.tableFieldStructure(1, 4);
    ASSERT_EQ(hallNumber.result, 0);
    EXPECT_EQ(ventrix::cp1251ToUtf8(hallNumber.name), "Номер в зале");
    EXPECT_EQ(hallNumber.type, TableFieldStructureCommandFields::kNumberField);
    EXPECT_EQ(hallNumber.size, 1);
    EXPECT_EQ(hallNumber.minValue, 1u);
    EXPECT_EQ(hallNumber.maxValue, 99u);

    const auto cashier = printer.tableFieldStructure(2, 2);
    ASSERT_EQ(cashier.result, 0);
    EXPECT_EQ(cashier.type, TableFieldStructureCommandFields::kTextField);
    EXPECT_EQ(cashier.size, 21);
}

// Fonts are numbered from 1 and journal entries from 0, hence font - 1 below. The exact size check
// also shows that connecting prints nothing.
TEST_F(FacadeSettings, ALinePrintedInEachFontIsInTheJournal) {
    const std::size_t fonts = reg.state([](emu::RegisterState& s) { return s.printer.fonts.size(); });
    for (std::uint8_t font = 1; font <= fonts; ++font) {
        EXPECT_EQ(printer.printBasicLineWithFont(2, font, "Шрифт " + std::to_string(font)).result, 0);
    }
    EXPECT_EQ(printer.printBasicLine(2, "Обычная строка").result, 0);
    EXPECT_EQ(printer.printBoldLine(2, "Жирная").result, 0);
    reg.state([&](emu::RegisterState& s) {
        const auto& journal = s.printer.journal;
        ASSERT_EQ(journal.size(), fonts + 2);
        for (std::uint8_t font = 1; font <= fonts; ++font) {
            const auto& printed = journal[font - 1];
            EXPECT_EQ(printed.kind, emu::PrintKind::LineWithFont);
            EXPECT_EQ(printed.font, font);
            EXPECT_EQ(printed.text, "Шрифт " + std::to_string(font));
        }
        EXPECT_EQ(journal[fonts].text, "Обычная строка");
        EXPECT_EQ(journal[fonts + 1].kind, emu::PrintKind::BoldLine);
        EXPECT_EQ(journal[fonts + 1].text, "Жирная");
    });
}

// The milliseconds a timeout code stands for, as the register reads it back.
std::int64_t timeoutOfCode(std::uint8_t code) {
    // Up to 150 a code is the number of milliseconds itself.
    if (code <= 150) return code;
    // From here the step is 150 ms: code 151 gives 2 * 150 = 300, and 248 gives 99 * 150 = 14850.
    if (code <= 248) return std::int64_t{code - 149} * 150;
    // The last codes step by 15 seconds, from 15000 for 249 to 105000 for 255. The values rise
    // throughout, so each code has its own duration and can be recovered from it.
    return std::int64_t{code - 248} * 15000;
}

TEST_F(FacadeSettings, EveryExchangeTimeoutCodeRoundTripsUnchanged) {
    // The counter is an int because a one-byte counter would wrap from 255 to 0 and never end the
    // loop.
    for (int code = 0; code <= 255; ++code) {
        SCOPED_TRACE(code);
        ASSERT_EQ(printer.setExchangeOptions(1, 6, timeoutOfCode(static_cast<std::uint8_t>(code))).result, 0);
        // Looks at the stored code directly, so an encoding error cannot be hidden by a matching
        // error in the decoding of the answer below.
        const auto stored = reg.state([](emu::RegisterState& s) { return s.settings.ports[1].timeoutCode; });
        EXPECT_EQ(stored, code);
        const auto read = printer.getExchangeOptions(1);
        ASSERT_EQ(read.result, 0);
        EXPECT_EQ(read.timeout, code);
        EXPECT_EQ(read.baudRate, 6);
    }
}

TEST_F(FacadeSettings, TheClockIsSetAndReportedByTheLongStatus) {
    // Forty days ahead, so a register that ignored the commands and kept today's date would fail
    // the comparison.
    const auto moment = std::chrono::system_clock::now() + std::chrono::hours(24 * 40);
    ASSERT_EQ(printer.timeProgramm(moment).result, 0);
    // The date takes two commands, programming and confirmation, and both are given the same
    // moment.
    ASSERT_EQ(printer.dateProgramm(moment).result, 0);
    ASSERT_EQ(printer.dateConfirmation(moment).result, 0);
    const auto status = printer.readLongStatus();
    ASSERT_EQ(status.result, 0);
    EXPECT_EQ(status.date, toDeviceDate(moment));
}

}  // namespace

namespace {

// The device object as the device services will be: the model read from the register the
// first time a serializer asks for it.
class ModelFromRegister final : public orvanta::testing::SerializerDeviceContext {
public:
    explicit ModelFromRegister(NativeFiscalPrinter& printer) : printer_(printer) {}
    DeviceProperties& getDeviceProperties() override {
        if (!read_) {
            // Asks the register once and keeps the answer for later serializers. The flag is set
            // after the assignment, so an exception on the way leaves it clear and the next call
            // tries again.
            properties_ = DeviceProperties(printer_.getDeviceModelWide());
            read_ = true;
        }
        return properties_;
    }

private:
    NativeFiscalPrinter& printer_;
    DeviceProperties properties_;
    bool read_ = false;
};

struct WideRoad {
    const char* name;
    emu::Framing framing;
    bool pty;
    std::size_t textWidth;  // what of a 300-byte name reaches the register
};

class FacadeWidePlatform : public ::testing::TestWithParam<WideRoad> {};

TEST_P(FacadeWidePlatform, ALongItemNameIsCutToWhatTheFramingCarriesAndTheSaleSucceeds) {
    EmulatedRegister reg(GetParam().framing, GetParam().pty, true);
    NativeFiscalPrinter& printer = reg.printer();
    ModelFromRegister device(printer);
    // Installed before the sale, so the serializer can ask for the register's limits when it cuts
    // the text. The protocol gets a bare pointer, so device must live as long as commands are
    // sent.
    printer.getProtocol()->setDeviceContext(&device);
    ASSERT_EQ(printer.connect().result, 0);
    ASSERT_EQ(printer.openSession().result, 0);
    // The name is plain ASCII, so its 300 characters are also 300 bytes and the cut can be
    // compared by length alone.
    EXPECT_EQ(printer.sale(amount(1000), amount(100), 1, 0, 0, 0, 0, std::string(300, 'N')).result, 0);
    reg.state([](emu::RegisterState& s) {
        ASSERT_TRUE(s.books.receipt);
        ASSERT_EQ(s.books.receipt->lines.size(), 1u);
        EXPECT_EQ(s.books.receipt->lines[0].text, std::string(GetParam().textWidth, 'N'));
    });
    EXPECT_EQ(printer.cancelCheck().result, 0);
}

// 255 command bytes in a byte frame, less the sale's 20 before its text; the model's 300 in
// a packet.
const WideRoad kWideRoads[] = {{"V1OverTcp", emu::Framing::V1, false, 235},
                               {"V1OverPty", emu::Framing::V1, true, 235},
                               {"V2OverTcp", emu::Framing::V2, false, 280}};
INSTANTIATE_TEST_SUITE_P(Emulator, FacadeWidePlatform, ::testing::ValuesIn(kWideRoads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
