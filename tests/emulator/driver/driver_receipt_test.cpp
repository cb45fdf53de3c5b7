// A whole shift through the driver's command records and framings: open, sell, close with
// change, move cash, close the shift.
#include <gtest/gtest.h>

#include "device/protocol/answers/register_answers.hpp"
#include "device/protocol/commands/device_commands.hpp"
#include "device/protocol/commands/receipt_commands.hpp"
#include "device/protocol/protocol_options.hpp"
#include "emulator/emulator.hpp"
#include "tools/io/io_layer.hpp"

namespace {

using namespace std::chrono_literals;
namespace emu = orvanta::emulator;

using OpenShiftCommand = orvanta::TemplatePasswordCommand<0xE0, orvanta::BaseOperatorNumberResponse>;
using ShiftCloseCommand = orvanta::TemplatePasswordCommand<0x41, orvanta::BaseOperatorNumberResponse>;
using SubTotalCommand = orvanta::TemplatePasswordCommand<0x89, orvanta::SubTotalCommandFields>;

constexpr std::uint32_t PASSWORD = emu::DEFAULT_SYS_ADMIN_PASSWORD;
// Windows-1251: "Сыр" and "Чай".
const std::string CHEESE = "\xD1\xFB\xF0";
const std::string TEA = "\xD7\xE0\xE9";

// Answers carry amounts in their wire form, which has to be turned into a plain number before it
// can be compared.
std::uint64_t value(const orvanta::Amount5& a) { return orvanta::fromWireNumber(a); }

// One framing and transport pair for the shift test; the name becomes the gtest suffix.
struct Road {
    std::string name;
    emu::Framing framing;
    bool pty;
};

// The members form a chain, each initialised from the one before: emulator, endpoint, URI,
// protocol. They must stay in this order. Destruction runs backwards, so the protocol goes before
// the emulator it talks to.
class DriverShift : public testing::TestWithParam<Road> {
protected:
    // Static, because it runs while the first member is still being initialised and must not touch
    // the fixture's other members.
    static emu::EmulatorSettings settings() {
        emu::EmulatorSettings s;
        s.framing = GetParam().framing;
        return s;
    }
    emu::Emulator emulator{settings()};
    emu::Endpoint endpoint = GetParam().pty ? emulator.openPty() : emulator.listenTcp();
    std::string uri = endpoint.uri + "&timeout=2000";
    std::unique_ptr<orvanta::PrinterProtocol> protocol =
        orvanta::getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri));

    // Puts the administrator's password in front of the given arguments and takes the answer type
    // from the command's own Response, so that a call names just the command.
    template <class Command, class... Args>
    auto send(Args&&... args) {
        return protocol->send<typename Command::Response>(Command(PASSWORD, std::forward<Args>(args)...));
    }
};

TEST_P(DriverShift, SaleCashAndShiftClosing) {
    ASSERT_TRUE(protocol->connect());
    EXPECT_EQ(send<OpenShiftCommand>().result, 0);
    // Quantities are in thousandths: 1000 is one piece at 25000, and 3000 is three pieces at 4990,
    // or 14970. Together they give the subtotal of 39970. The third argument is the department,
    // checked again in the closed receipt.
    EXPECT_EQ(send<orvanta::SaleCommand>(1000, 25000, 1, orvanta::TaxGroups{1, 0, 0, 0}, CHEESE).result, 0);
    EXPECT_EQ(send<orvanta::SaleCommand>(3000, 4990, 3, orvanta::TaxGroups{2, 0, 0, 0}, TEA).result, 0);
    auto sub = send<SubTotalCommand>();
    EXPECT_EQ(sub.result, 0);
    EXPECT_EQ(value(sub.subtotal), 39970u);
    // The first of the four payment sums is 50000 and the rest are zero, so the change is 50000 -
    // 39970 = 10030.
    auto closed = send<orvanta::CloseCheckCommand>(std::array<std::uint64_t, 4>{50000, 0, 0, 0}, 0,
                                                   orvanta::TaxGroups{}, "");
    EXPECT_EQ(closed.result, 0);
    EXPECT_EQ(value(closed.change), 10030u);

    // The books are read through the model's callback. A failed ASSERT in it leaves just the
    // lambda, and the test goes on after it.
    emulator.model().with([](emu::RegisterState& s) {
        ASSERT_EQ(s.books.closedReceipts.size(), 1u);
        const auto& r = s.books.closedReceipts[0];
        ASSERT_EQ(r.receipt.lines.size(), 2u);
        EXPECT_EQ(r.receipt.lines[0].text, CHEESE);
        EXPECT_EQ(r.receipt.lines[1].text, TEA);
        EXPECT_EQ(r.receipt.lines[1].department, 3);
        EXPECT_EQ(r.total, 39970u);
    });

    // Reads register 241, which follows the cash: 39970 after the sale, since the change went back
    // out, and 49970 after the cash-in of 10000.
    auto drawer = [&] {
        return protocol
            ->send<orvanta::CashRegisterRequestCommandFields>(orvanta::CashRegisterRequestCommand(PASSWORD, 241))
            .contents;
    };
    EXPECT_EQ(drawer(), 39970u);
    EXPECT_EQ(send<orvanta::CashInCommand>(std::uint64_t{10000}).result, 0);
    EXPECT_EQ(drawer(), 49970u);

    EXPECT_EQ(send<ShiftCloseCommand>().result, 0);
    // With the shift closed the same kind of sale is refused with 61, so the closing did take
    // effect.
    EXPECT_EQ(send<orvanta::SaleCommand>(1000, 100, 1, orvanta::TaxGroups{}, TEA).result, 61);
}

// The packet framing's promise: a sale resent because its answer was lost (once the line has
// stayed quiet, within the same call) is answered from the register's memory, so the receipt
// holds the item once.
TEST(DriverResend, ASaleResentAfterALostAnswerIsRegisteredOnce) {
    // The settings are built by a lambda called on the spot, as the framing has to be known when
    // the emulator is constructed.
    emu::Emulator emulator{[] {
        emu::EmulatorSettings s;
        s.framing = emu::Framing::V2;
        return s;
    }()};
    const std::string uri = emulator.listenTcp().uri + "&timeout=300";
    auto protocol = orvanta::getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri));
    ASSERT_TRUE(protocol->connect());
    auto sell = [&] {
        return protocol->send<orvanta::BaseOperatorNumberResponse>(
            orvanta::SaleCommand(PASSWORD, 1000, 25000, 1, orvanta::TaxGroups{1, 0, 0, 0}, CHEESE));
    };
    EXPECT_EQ(protocol->send<orvanta::BaseOperatorNumberResponse>(OpenShiftCommand(PASSWORD)).result, 0);
    // The fault is limited to the sale's code 0x80, so the subtotal request that follows gets its
    // answer as usual.
    emu::Knob drop;
    drop.fault = emu::Fault::NoAnswer;
    drop.code = 0x80;
    emulator.faults().add(drop);

    // One call, yet two requests on the line: the driver resends by itself and the caller sees a
    // plain success. A sale booked twice would make the subtotal 50000 instead of 25000.
    EXPECT_EQ(sell().result, 0);
    auto sub = protocol->send<orvanta::SubTotalCommandFields>(SubTotalCommand(PASSWORD));
    EXPECT_EQ(value(sub.subtotal), 25000u);

    emulator.model().with([](emu::RegisterState& s) {
        ASSERT_TRUE(s.books.receipt.has_value());
        EXPECT_EQ(s.books.receipt->lines.size(), 1u);
    });
    // The journal also holds the shift opening and the subtotal, so the sales are picked out by
    // code before their dispositions are compared in order.
    std::vector<emu::Disposition> sales;
    for (const auto& r : emulator.waitForJournal(0, 2s)->requests()) {
        if (r.code == 0x80) sales.push_back(r.disposition);
    }
    EXPECT_EQ(sales, (std::vector<emu::Disposition>{emu::Disposition::Executed, emu::Disposition::FromCache}));
}

// Two rows cover both framings and both kinds of line without running every combination.
const Road ROADS[] = {{"v1_tcp", emu::Framing::V1, false}, {"v2_pty", emu::Framing::V2, true}};
INSTANTIATE_TEST_SUITE_P(Emulator, DriverShift, testing::ValuesIn(ROADS),
                         [](const testing::TestParamInfo<Road>& info) { return info.param.name; });

}  // namespace
