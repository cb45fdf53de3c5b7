// The facade's own behaviour: connecting, passwords, texts for the register, answers passed
// through unchanged, raw commands.
#include <future>
#include <thread>

#include "tests/device/facade/register_link.hpp"
#include "tests/support/subprocess.hpp"
#include "tests/support/test_certs.hpp"
#include "tests/tools/io/silent_resolver.hpp"
#include "tools/io/stub_io_layer.hpp"
#include "tools/io/tcp_socket_io.hpp"
#include "tools/tls/ssl_socket_io.hpp"

using namespace std::chrono_literals;
using namespace orvanta;
using namespace orvanta::test;

namespace {

// A sale of one item priced 1.00 with `text` in its text field.
std::string saleRequest(const std::string& textField, std::string_view password = kPasswordHex) {
    // The text field is 40 bytes wide and filled with zeros: the six bytes of "CC EE EB EE EA EE"
    // get 34 more. The subtraction is unsigned, so a text over 40 bytes would wrap round to a huge
    // count.
    const auto fieldBytes = hexBytes(textField);
    return std::string("80 ") + std::string(password) + " 01 00 00 00 00  64 00 00 00 00  01  00 00 00 00 " +
           textField + zerosHex(40 - fieldBytes.size());
}

BaseOperatorNumberResponse sell(NativeFiscalPrinter& printer, const std::string& text) {
    // These arguments have to match saleRequest: 1 becomes 01 00 00 00 00, 100 becomes 64 00 00 00
    // 00, then 01 and four zero bytes.
    return printer.sale(amount(1), amount(100), 1, 0, 0, 0, 0, text);
}

// Whether another thread could take the protocol's lock now.
bool lockIsFree(NativeFiscalPrinter& printer) {
    // The mutex is recursive, so the thread that holds it could lock it again and would see it as
    // free. The attempt therefore has to come from another thread.
    std::recursive_mutex* mutex = printer.getProtocol()->lock().mutex();
    return std::async(std::launch::async, [mutex] {
               // The temporary lock is released as soon as the answer is known, so asking does not
               // leave the mutex taken.
               return std::unique_lock<std::recursive_mutex>(*mutex, std::try_to_lock).owns_lock();
           })
        .get();
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The utf8 text may be malformed on purpose.
struct TextCase {
    const char* name;
    std::string utf8;
    std::string cp1251Hex;
};

// What the register gets for texts the application hands over.
const TextCase kTextCases[] = {
    {"CyrillicWord", "Молоко", "CC EE EB EE EA EE"},
    {"AsciiAsItIs", "Tea 0.5", "54 65 61 20 30 2E 35"},
    {"LettersAndSignsOfTheCodePage", "Ёё№€", "A8 B8 B9 88"},
    {"LatinLetterTheCodePageLacks", "Stra\xC3\x9F" "e", "53 74 72 61 3F 65"},
    {"ThreeByteCharacterTheCodePageLacks", "\xE4\xB8\xAD" "1", "3F 31"},
    {"Emoji", "Сок \xF0\x9F\x8D\x8A!", "D1 EE EA 20 3F 21"},
    {"StrayContinuationByte", "A\x80" "B", "41 3F 42"},
    {"OverlongLead", "\xC0\xAF" "x", "3F 3F 78"},
    {"LeadWithoutItsContinuation", "\xD0" "A", "3F 41"},
    {"CutOffTwoByteCharacterAtTheEnd", "Сыр\xD0", "D1 FB F0"},
    {"CutOffFourByteCharacterAtTheEnd", "ok\xF0\x9F\x8D", "6F 6B"},
    // Each byte is a lead whose continuation never comes; the last one reads as cut off.
    {"WindowsBytesAreNotUtf8", "\xC8\xF2\xEE\xE3", "3F 3F 3F"},
    {"Empty", "", ""},
};

class DeviceTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(DeviceTexts, BecomeWindows1251WithAMarkForWhatItLacks) {
    // A whole character the code page lacks gives one 3F however many bytes it has: E4 B8 AD
    // becomes 3F. Malformed bytes get a mark each, so C0 AF becomes 3F 3F. A character cut off by
    // the end of the text is dropped without a mark: "ok" followed by F0 9F 8D stays 6F 6B.
    const std::string converted = toDeviceText(GetParam().utf8);
    EXPECT_EQ(toHex(Bytes(converted.begin(), converted.end())), toHex(hexBytes(GetParam().cp1251Hex)));
}

INSTANTIATE_TEST_SUITE_P(Facade, DeviceTexts, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FacadeTexts, ASaleSendsItsTextInTheRegistersCodePage) {
    RegisterLink link;
    // The script is laid down before connecting, in the order the commands will go out. An answer
    // repeats the command and adds an error code, here 0, and then the operator number.
    link.handshake()
        .exchange(saleRequest("CC EE EB EE EA EE"), "80 00 01")
        .exchange(saleRequest("D1 EE EA 20 3F"), "80 00 02");
    link.connect();
    EXPECT_EQ(sell(link.printer(), "Молоко").result, 0);
    // A character the register cannot print leaves a mark; the rest of the text still goes.
    EXPECT_EQ(sell(link.printer(), "Сок \xF0\x9F\x8D\x8A").result, 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeTexts, RawLinesAndTableTextsGoAsTheyAre) {
    RegisterLink link;
    // Conversion would show in both requests: C8 F2 EE E3 is not UTF-8 and would turn into marks,
    // while D0 9C is one Cyrillic letter and would shrink to CC.
    link.handshake()
        .exchange(withPassword("2F", "00 01 C8 F2 EE E3" + zerosHex(36)), "2F 00 1E")
        .exchange(withPassword("1E", "04 01 00 01 D0 9C FF"), "1E 00");
    link.connect();
    EXPECT_EQ(link.printer().printBasicLineWithFontRaw(0, 1, "\xC8\xF2\xEE\xE3").result, 0);
    EXPECT_EQ(link.printer().writeTable(4, 1, 1, std::string("\xD0\x9C\xFF"), 3).result, 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeAnswers, RegisterErrorsComeBackAsTheirResult) {
    RegisterLink link;
    link.handshake().exchange(saleRequest("41"), "80 73").exchange(withPassword("FF 01"), "FF 01 02");
    link.connect();
    const auto sale = sell(link.printer(), "A");
    EXPECT_EQ(sale.result, 0x73);
    // An answer with an error code ends there, so the remaining fields keep their empty values.
    EXPECT_EQ(sale.operatorNumber, 0);
    const auto status = link.printer().getFsStatus();
    // The extended command takes two bytes, FF 01, so its error code is the third byte of the
    // answer.
    EXPECT_EQ(status.result, 2);
    EXPECT_EQ(status.serialNumber, "");
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeAnswers, ATruncatedAnswerIsAFailedResultAndTheFacadeGoesOn) {
    RegisterLink link;
    link.handshake()
        .exchange(withPassword("FF 01"), "FF 01 00 03 01")
        .exchange(withPassword("1A", "F1"), "1A 00 1E 01 02")
        .exchange(withPassword("13"), "13 00 1E");
    link.connect();
    const auto status = link.printer().getFsStatus();
    // The answer carries error code 0 but stops before its fields are complete. The result must
    // not stay 0, or the caller would take the missing fields for real ones.
    EXPECT_EQ(status.result, -9);
    // The command is still filled in, with both bytes of the extended code, so a caller can tell
    // what failed.
    EXPECT_EQ(status.command, 0xFF01);
    EXPECT_EQ(status.serialNumber, "");
    EXPECT_EQ(link.printer().cashRegisterRequest(std::uint8_t{241}).result, -9);
    // A short answer must not put the exchange out of step: the next command gets its own answer.
    EXPECT_EQ(link.printer().beep().result, 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeAnswers, AnAnswerToAnotherCommandIsAProtocolError) {
    RegisterLink link;
    link.handshake().exchange(withPassword("13"), "11 00 1E");
    link.connect();
    // The answer begins with 11 although 13 was sent; its error code 0 must not be taken as
    // success.
    EXPECT_EQ(link.printer().beep().result, -11);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeAnswers, ALostConnectionIsResultMinusOne) {
    RegisterLink link;
    link.handshake();
    // The peer goes away right after the handshake, so the loss first shows in the commands that
    // follow.
    link.peer().close();
    link.connect();
    EXPECT_EQ(link.printer().beep().result, -1);
    // The second command fails the same way, as a result and not as an exception.
    EXPECT_EQ(link.printer().cashIn(amount(1)).result, -1);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeAnswers, ACommandTheRecordRefusesIsNotSent) {
    RegisterLink link;
    link.handshake();
    // A request that did go out would break this silence, so the refusal is shown to happen before
    // sending.
    link.peer().expectSilence(200ms);
    link.connect();
    // 65 data bytes do not fit the upload command.
    EXPECT_EQ(link.printer().uploadData(0, 0, Bytes(65, 1)).result, 51);
    EXPECT_EQ(link.finish(), "");
}

// The packet framing carries requests longer than a byte framing's frame.
TEST(FacadeAnswers, MarkingCodesAndTlvBlocksGoUpToWhatTheirLengthByteHolds) {
    RegisterLink link(LinkKind::Tcp4, Framing::V2);
    // 255 is the largest count a single length byte can carry, FF.
    const Bytes code(255, 0x30);
    const Bytes tlv(255, 0xAA);
    link.handshake()
        .exchange(withPassword("FF 61", "01 00 FF 00 " + toHex(code)), "FF 61 00 00 00 05 00")
        .exchange(withPassword("FF 61", "01 00 00 FF " + toHex(tlv)), "FF 61 00 00 00 05 00")
        .exchange(withPassword("FF 61", "01 00 00 00"), "FF 61 00 00 00 05 00");
    link.connect();
    EXPECT_EQ(link.printer().checkMarkingItem(1, 0, code, {}).result, 0);
    EXPECT_EQ(link.printer().checkMarkingItem(1, 0, {}, tlv).result, 0);
    EXPECT_EQ(link.printer().checkMarkingItem(1, 0, {}, {}).result, 0);
    // 256 would be cut to 00 in one byte and make the request lie about its length, so it is
    // refused with 51. The script has no exchange for this call or the next.
    EXPECT_EQ(link.printer().checkMarkingItem(1, 0, Bytes(256, 0x30), {}).result, 51);
    EXPECT_EQ(link.printer().checkMarkingItem(1, 0, {}, Bytes(256, 0xAA)).result, 51);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeConnect, ReportsTheProtocolsState) {
    RegisterLink link;
    link.handshake();
    link.connect();
    // The link is already open, and the script holds no further exchange, so the second call must
    // report success without a command of its own.
    const auto again = link.printer().connect();
    EXPECT_EQ(again.result, 0);
    // Connecting is not a single register command; its answer carries 0xFFFF here as it does when
    // the port cannot be reached.
    EXPECT_EQ(again.command, 0xFFFF);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeConnect, AnUnreachablePortIsResultMinusOne) {
    std::uint16_t port = 0;
    {
        // The listener lives only inside these braces. Its port number is kept, and with the
        // listener gone a connection there finds nobody.
        testsupport::LoopbackListener closed;
        port = closed.port();
    }
    auto protocol = std::make_unique<ProtocolV1>(std::make_unique<ventrix::TcpSocketIO>("127.0.0.1", port));
    protocol->setTimeout(300ms);
    NativeFiscalPrinter printer(std::move(protocol));
    const auto answer = printer.connect();
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(answer.command, 0xFFFF);
    // After a failed connect a command still returns a result, and nothing is thrown.
    EXPECT_EQ(printer.beep().result, -1);
}

// A register named by a host name whose resolver never answers, over TCP and over TLS.
std::unique_ptr<ventrix::IoLayer> unresolvedTransport(bool tls) {
    if (tls) {
        auto io = std::make_unique<ventrix::SslSocketIO>("register.example", 4000,
                                                         testsupport::TestCerts::get().caCert(), true, "");
        // The resolver goes in before the transport is handed on, because connecting is what looks
        // the name up.
        io->setNameResolver(std::make_unique<testsupport::SilentResolver>());
        return io;
    }
    auto io = std::make_unique<ventrix::TcpSocketIO>("register.example", 4000);
    io->setNameResolver(std::make_unique<testsupport::SilentResolver>());
    return io;
}

TEST(FacadeConnect, ANameThatIsNeverResolvedIsResultMinusOneAtTheTimeout) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "tls" : "tcp");
        auto protocol = std::make_unique<ProtocolV1>(unresolvedTransport(tls));
        protocol->setTimeout(300ms);
        NativeFiscalPrinter printer(std::move(protocol));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(printer.connect().result, -1);
        // The limit is 100 ms above the timeout, so the name lookup has to fall under the
        // protocol's timeout and not run for a time of its own.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
        EXPECT_EQ(printer.beep().result, -1);
    }
}

TEST(FacadeConnect, ConnectingAtConstructionLeavesAFailedFacadeUsable) {
    auto protocol = std::make_unique<ProtocolV1>(std::make_unique<ventrix::TcpSocketIO>("127.0.0.1", 1));
    protocol->setTimeout(300ms);
    // The second argument connects inside the constructor. A failure there does not throw, so it
    // has to be read from isConnected().
    NativeFiscalPrinter printer(std::move(protocol), true);
    EXPECT_FALSE(printer.getProtocol()->isConnected());
    EXPECT_EQ(printer.readShortStatus().result, -1);
}

// Made without a connection, a facade reaches nothing: not even connecting opens a port.
TEST(FacadeConnect, TheDefaultFacadeStandsOnTheTransportThatNeverOpens) {
    NativeFiscalPrinter printer;
    auto* transport = printer.getProtocol()->transport();
    // The fatal form is needed: a null transport would fail here as well, before it is
    // dereferenced below.
    ASSERT_NE(dynamic_cast<ventrix::StubIoLayer*>(transport), nullptr);
    EXPECT_EQ(printer.beep().result, -1);
    EXPECT_EQ(printer.connect().result, -1);
    EXPECT_FALSE(transport->isOpen());
    // The failed connect in between must not change how commands answer.
    EXPECT_EQ(printer.beep().result, -1);
    EXPECT_EQ(printer.getPassword(), kDefaultSysAdminPassword);
}

TEST(FacadePassword, EveryCommandCarriesTheCurrentPassword) {
    RegisterLink link;
    // The password follows the command byte as four bytes, lowest first: 30 goes out as 1E 00 00
    // 00 and 0x87654321 as 21 43 65 87. The second has its top bit set, so treating it as a signed
    // number would show.
    link.handshake().exchange("13 1E 00 00 00", "13 00 1E").exchange("13 21 43 65 87", "13 00 1F");
    link.connect();
    EXPECT_EQ(link.printer().beep().result, 0);
    link.printer().setPassword(0x87654321);
    EXPECT_EQ(link.printer().getPassword(), 0x87654321u);
    EXPECT_EQ(link.printer().beep().result, 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadePassword, CommandsWithoutPasswordIgnoreIt) {
    RegisterLink link;
    link.handshake()
        .exchange("16", "16 00")
        .exchange("FC", "FC 00 00 00 01 0D 05 00")
        .exchange("6B", "6B 00")
        .exchange("FE F3 00 00 00 00", "FE 00");
    link.connect();
    // A password other than zero, so that its bytes, 78 56 34 12, would stand out in a request
    // that wrongly carried them.
    link.printer().setPassword(0x12345678);
    EXPECT_EQ(link.printer().resetSettings().result, 0);
    EXPECT_EQ(link.printer().getDeviceModel().result, 0);
    EXPECT_EQ(link.printer().getLastErrorDescription().result, 0);
    EXPECT_EQ(link.printer().reboot().result, 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadePassword, AGuardLendsItsPasswordAndPutsTheOldOneBack) {
    RegisterLink link;
    // 99 is 63 in hex, so the script itself shows which password each of the three commands
    // carried.
    link.handshake()
        .exchange("13 1E 00 00 00", "13 00 1E")
        .exchange("13 63 00 00 00", "13 00 1F")
        .exchange("13 1E 00 00 00", "13 00 20");
    link.connect();
    NativeFiscalPrinter& printer = link.printer();
    EXPECT_EQ(printer.beep().result, 0);
    {
        // The guard works by scope: its constructor swaps the password and takes the lock, and
        // leaving the braces undoes both.
        PasswordGuard guard(printer, 99);
        EXPECT_EQ(printer.getPassword(), 99u);
        EXPECT_EQ(printer.beep().result, 0);
        // No other thread gets between the guard's commands.
        EXPECT_FALSE(lockIsFree(printer));
    }
    EXPECT_EQ(printer.getPassword(), kDefaultSysAdminPassword);
    EXPECT_TRUE(lockIsFree(printer));
    EXPECT_EQ(printer.beep().result, 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadePassword, AnotherThreadWaitsForTheGuardsSequence) {
    RegisterLink link;
    link.handshake()
        .exchange("13 63 00 00 00", "13 00 1E")
        .exchange("13 63 00 00 00", "13 00 1F")
        .exchange("13 1E 00 00 00", "13 00 20");
    link.connect();
    NativeFiscalPrinter& printer = link.printer();
    // Declared outside the block for a reason. A future from std::async waits in its destructor;
    // declared after the guard, it would be destroyed first and wait for a thread that itself
    // waits for the guard's lock.
    std::future<int> other;
    {
        PasswordGuard guard(printer, 99);
        EXPECT_EQ(printer.beep().result, 0);
        other = std::async(std::launch::async, [&] { return printer.beep().result; });
        // Gives the other thread time to reach the lock. If it got through, its command would be
        // the second exchange, ahead of this thread's.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(printer.beep().result, 0);
    }
    // The third exchange expects 1E 00 00 00, so the other thread must have sent after the guard
    // put the old password back.
    EXPECT_EQ(other.get(), 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeRawCommands, NoBytesOrALoneExtendedPrefixAreRefusedBeforeSending) {
    RegisterLink link;
    link.handshake();
    link.peer().expectSilence(200ms);
    link.connect();
    // FF only opens a two-byte command such as FF 01, so alone it names no command, just like an
    // empty one.
    for (const Bytes& command : {Bytes{}, Bytes{0xFF}}) {
        try {
            link.printer().protocolRider(command);
            // Reached only if nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << "sent " << toHex(command);
        } catch (const BadCommandResultException& e) {
            EXPECT_EQ(e.code(), 126);
        }
        // The exception leaves through the locked section and must not keep the lock, or other
        // threads would block.
        EXPECT_TRUE(lockIsFree(link.printer()));
    }
    EXPECT_EQ(link.finish(), "");
}

// "Чай☕": the three letters in the register's code page and a mark for the cup it lacks.
constexpr const char* kTeaUtf8 = "\xD0\xA7\xD0\xB0\xD0\xB9\xE2\x98\x95";
constexpr const char* kTeaCp1251 = "D7 E0 E9 3F";

// The converting methods whose other rows carry only ASCII: each must hand the register the
// converted text, not the caller's UTF-8. (The factory serial takes digits alone, which read
// the same in both.)
std::vector<MethodRow> convertingRows() {
    // The converted text is 4 bytes where the UTF-8 is 9. The assignMark row depends on this: its
    // length byte is 04, so the length must be taken after the conversion.
    const std::string tea(kTeaCp1251);
    // The padding differs by command. The two report rows fill up with spaces, to 4 + 8 = 12 and 4
    // + 16 = 20 bytes, while the check's text and the serial number are filled with zeros, to 40
    // and 8.
    const auto spaces = [](std::size_t count) { return " " + textHex("", count, ' '); };
    return {
        {"closeCheckExtended", withPassword("8E", zerosHex(80) + " 00 00  00 00 00 00 " + tea + zerosHex(36)),
         "8E 00 06 00 00 00 00 00",
         [](NativeFiscalPrinter& p) {
             EXPECT_EQ(p.closeCheckExtended(NativeFiscalPrinter::CloseSums{}, 0, 0, 0, 0, 0, kTeaUtf8).result, 0);
         }},
        {"generateKktReport", withPassword("FF 06", tea + spaces(8) + " " + tea + spaces(16) + " 01 02"),
         "FF 06 00 07 00 00 00 78 56 34 12",
         [](NativeFiscalPrinter& p) { EXPECT_EQ(p.generateKktReport(kTeaUtf8, kTeaUtf8, 1, 2).documentNumber, 7u); }},
        {"generateNewKktReport", withPassword("FF 34", tea + spaces(8) + " " + tea + spaces(16) + " 01 02 04"),
         "FF 34 00 07 00 00 00 78 56 34 12",
         [](NativeFiscalPrinter& p) {
             // The number is read lowest byte first: 07 00 00 00 in the answer is 7.
             EXPECT_EQ(p.generateNewKktReport(kTeaUtf8, kTeaUtf8, 1, 2, 4).documentNumber, 7u);
         }},
        {"assignMark", withPassword("FF 67", "04 " + tea), "FF 67 00 01 00 02",
         [](NativeFiscalPrinter& p) { EXPECT_EQ(p.assignMark(kTeaUtf8, 0).result, 0); }},
        {"setSerialNumber", withPassword("60", tea + " 00 00 00 00"), "60 00",
         [](NativeFiscalPrinter& p) { EXPECT_EQ(p.setSerialNumber(kTeaUtf8).result, 0); }},
    };
}

class ConvertingMethods : public ::testing::TestWithParam<MethodRow> {};

// Each row brings its request, its answer and the call to make, so a new converting method needs
// only a row in convertingRows().
TEST_P(ConvertingMethods, SendTheirTextInTheRegistersCodePage) { runRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Facade, ConvertingMethods, ::testing::ValuesIn(convertingRows()), rowName);

// Dates and the exchange timeout are turned into their bytes before anything else; one the
// register cannot hold goes no further than the caller.
TEST(FacadeArguments, DatesAndTimeoutsTheRegisterCannotHoldAreRefusedBeforeSending) {
    RegisterLink link;
    link.handshake();
    link.peer().expectSilence(200ms);
    link.connect();
    // A valid end of the range, so that only the start date in 1999 can cause the refusal.
    const auto year2023 = localMoment(2023, 6, 1, 12, 0, 0);
    // The years lie just outside what fits one byte counted from 2000: 1999 would be -1 and 2256
    // would be 256.
    const std::pair<const char*, std::function<void(NativeFiscalPrinter&)>> calls[] = {
        {"dateProgramm 1999", [](NativeFiscalPrinter& p) { p.dateProgramm(localMoment(1999, 12, 31, 12, 0, 0)); }},
        {"dateConfirmation 2256", [](NativeFiscalPrinter& p) { p.dateConfirmation(localMoment(2256, 1, 1, 12, 0, 0)); }},
        {"fiscalReportOnDateRange 1999",
         [&](NativeFiscalPrinter& p) { p.fiscalReportOnDateRange(0, localMoment(1999, 1, 1, 12, 0, 0), year2023); }},
        {"setExchangeOptions -1 ms", [](NativeFiscalPrinter& p) { p.setExchangeOptions(0, 6, -1); }},
    };
    for (const auto& [name, call] : calls) {
        // These arguments raise an exception, unlike the oversized data above, which comes back as
        // result 51.
        EXPECT_THROW(call(link.printer()), OutOfRangeException) << name;
        // The exception must leave the lock free for the calls after it.
        EXPECT_TRUE(lockIsFree(link.printer())) << name;
    }
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeFramings, TheSameMethodsRunOverThePacketFramingOnASerialPort) {
    RegisterLink link(LinkKind::Serial, Framing::V2);
    link.handshake()
        .exchange(saleRequest("CC EE EB EE EA EE"), "80 00 01")
        .exchange(withPassword("FF 31", "00 00 02"), "FF 31 00 8F 9F");
    link.connect();
    EXPECT_EQ(sell(link.printer(), "Молоко").operatorNumber, 1);
    // These two bytes are the ones the packet framing escapes on the wire, so the data must come
    // back unescaped, as two bytes and not four.
    EXPECT_EQ(link.printer().getFsBufferBlock(0, 2).data, (Bytes{0x8F, 0x9F}));
    EXPECT_EQ(link.finish(), "");
}

// The password travels in every frame; the byte trace must never show it.
TEST(FacadeLog, DISABLED_ChildSendsWithASecretPassword) {
    RegisterLink link;
    // The script expects the password set below, lowest byte first. The test is disabled so that
    // an ordinary run passes over it; NoPasswordReachesALogLine starts it in a child process.
    link.handshake().exchange(saleRequest("41", "21 43 65 87"), "80 00 01");
    link.connect();
    link.printer().setPassword(0x87654321);
    EXPECT_EQ(sell(link.printer(), "A").result, 0);
    EXPECT_EQ(link.finish(), "");
}

// Over the packet framing a password byte that is the start or escape byte travels as two
// stuffed bytes; those must be hidden as well.
TEST(FacadeLog, DISABLED_ChildSendsAStuffedSecretPassword) {
    RegisterLink link(LinkKind::Tcp4, Framing::V2);
    // The script holds the request before stuffing. On the wire the last two password bytes become
    // 9F 81 and 9F 83, a form that hiding four fixed positions would miss.
    link.handshake().exchange("13 21 43 8F 9F", "13 00 1E");
    link.connect();
    link.printer().setPassword(0x9F8F4321);
    EXPECT_EQ(link.printer().beep().result, 0);
    EXPECT_EQ(link.finish(), "");
}

TEST(FacadeLog, NoStuffedPasswordReachesALogLine) {
    // The child gets its log settings through environment variables, and its error output is what
    // the checks below search.
    const auto child = testsupport::runChildTest("FacadeLog.DISABLED_ChildSendsAStuffedSecretPassword",
                                                 {{"ORVANTA_DEBUG_CONSOLE", "1"}, {"ORVANTA_LOG_FLAGS", "31"}});
    // If the child had not sent its command, a log without the password would prove nothing.
    ASSERT_TRUE(child.childTestPassed()) << child.describe();
    // The mask has to be present: with no trace written at all, the search for leaks would pass on
    // empty output.
    EXPECT_NE(child.err.find("**"), std::string::npos) << child.err;
    // The password is looked for as plain bytes and as stuffed bytes, each with and without
    // spaces, and as the decimal value of 0x9F8F4321.
    for (const char* leak : {"21 43 8F 9F", "21438F9F", "9F 81 9F 83", "9F819F83", "2676966177"}) {
        EXPECT_EQ(child.err.find(leak), std::string::npos) << leak << "\n" << child.err;
    }
}

TEST(FacadeLog, NoPasswordReachesALogLine) {
    const auto child = testsupport::runChildTest("FacadeLog.DISABLED_ChildSendsWithASecretPassword",
                                                 {{"ORVANTA_DEBUG_CONSOLE", "1"}, {"ORVANTA_LOG_FLAGS", "31"}});
    ASSERT_TRUE(child.childTestPassed()) << child.describe();
    EXPECT_NE(child.err.find("**"), std::string::npos) << child.err;
    // The bytes are searched in the order they travel, lowest first, once with spaces and once
    // joined.
    EXPECT_EQ(child.err.find("21 43 65 87"), std::string::npos) << child.err;
    EXPECT_EQ(child.err.find("21436587"), std::string::npos) << child.err;
    EXPECT_EQ(child.err.find("2271560481"), std::string::npos) << child.err;  // 0x87654321
}

}  // namespace

