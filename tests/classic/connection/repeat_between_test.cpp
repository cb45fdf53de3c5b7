// A call that failed with -1 over the packet framing (its answer withheld, late, or cut off
// with the link and then Connect), followed by whatever a till does before it repeats the call
// (nothing, a query, the OFD sender's own exchange), then the same call again, through the
// exported C++ class and through the C functions: the register ran each command of the call
// once, and the repeat returns the outputs of the register's own answer. A call with other
// arguments after the failure is a new call and runs.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "emulator/emulator.hpp"
#include "tests/classic/connection/repeated_calls.hpp"
#include "tests/classic/connection/tills.hpp"

namespace orvanta::test {
namespace {

namespace emu = orvanta::emulator;
using namespace std::chrono_literals;

constexpr std::uint16_t kSale = 0x80;
constexpr std::uint16_t kCloseCheck = 0x85;
constexpr std::uint16_t kCashIn = 0x50;
constexpr std::uint16_t kPosition = 0xFF46;
constexpr std::uint16_t kOperationTag = 0xFF4D;
constexpr int kTimeoutMs = 1000;
constexpr int kKilograms = 11;  // a measure unit: the position carries a tag

// The register under test: the packet framing, its operator peer, a URI with a short timeout.
class Register {
public:
    explicit Register(bool platform) : emulator_(settings(platform)), endpoint_(emulator_.listenTcp()) {
        emulator_.listenOperator();
    }
    std::string uri() const { return fmt::format("{}&timeout={}", endpoint_.uri, kTimeoutMs); }
    emu::Emulator& emulator() { return emulator_; }
    void add(emu::Fault fault, std::uint16_t code, std::optional<std::int64_t> value = std::nullopt) {
        emu::Knob knob;
        knob.fault = fault;
        knob.code = code;
        if (value) {
            knob.value = *value;
            knob.hasValue = true;
        }
        emulator_.faults().add(knob);
    }
    // How many times the register carried out `code` (answers from its memory not counted).
    std::size_t executed(std::uint16_t code) {
        std::size_t n = 0;
        for (const auto& journal : emulator_.journals())
            for (const auto& r : journal->requests())
                n += r.code == code && r.disposition == emu::Disposition::Executed ? 1 : 0;
        return n;
    }
    emu::RegisterState state() {
        return emulator_.model().with([](emu::RegisterState& s) { return s; });
    }

private:
    static emu::EmulatorSettings settings(bool platform) {
        emu::EmulatorSettings s;
        s.framing = emu::Framing::V2;
        s.widePlatform = platform;
        return s;
    }

    emu::Emulator emulator_;
    emu::Endpoint endpoint_;
};

struct Fault {
    const char* name;
    std::function<void(Register&, std::uint16_t)> arm;
    bool cutsTheLink;
};

const Fault kFaults[] = {
    // The answer kept back from the request and from its resend.
    {"Withheld",
     [](Register& r, std::uint16_t code) {
         r.add(emu::Fault::NoAnswer, code);
         r.add(emu::Fault::NoAnswer, code);
     },
     false},
    {"Late", [](Register& r, std::uint16_t code) { r.add(emu::Fault::Delay, code, kTimeoutMs * 8 / 5); }, false},
    {"Cut", [](Register& r, std::uint16_t code) { r.add(emu::Fault::CloseMidAnswer, code); }, true},
};

// What the till does between the failed call and its repeat.
struct Between {
    const char* name;
    std::optional<Call> call;
    bool ofdSender = false;  // AutoEoD on, polling without a pause; the till waits
};

const Between kBetweens[] = {
    {"Nothing", std::nullopt},
    {"GetECRStatus", Call::GetECRStatus},
    {"GetShortECRStatus", Call::GetShortECRStatus},
    {"FNGetStatus", Call::FNGetStatus},
    {"CheckSubTotal", Call::CheckSubTotal},
    {"OfdSender", std::nullopt, true},
};


struct Case {
    const char* name;
    bool platform;
    Call call;
    std::uint16_t faulted;               // the command whose answer is lost
    std::vector<std::uint16_t> commands;  // what the call makes the register do
    std::function<void(Till&)> before;   // the receipt so far
    std::function<void(Till&)> inputs;
    // What the register holds of the call, and what the repeat wrote from its answer.
    std::function<void(const emu::RegisterState&, Till&)> holds;
};

void fsPosition(Till& till) {
    repeated::tea(till);
    till.saleOfGoods();
    till.measureUnit(kKilograms);
}

const Case kCases[] = {
    {"Sale", false, Call::Sale, kSale, {kSale}, repeated::nothingBefore, repeated::tea, repeated::holdsTheSale},
    {"CashIncome", false, Call::CashIncome, kCashIn, {kCashIn}, repeated::nothingBefore, repeated::cashIn,
     repeated::holdsTheCashIn},
    {"CloseCheck", false, Call::CloseCheck, kCloseCheck, {kCloseCheck}, repeated::teaSold, repeated::paidWithChange,
     repeated::holdsTheClosedReceipt},
    // A platform register takes the measure tag before the position: the position's answer lost.
    {"FNOperationTagFirst", true, Call::FNOperation, kPosition, {kOperationTag, kPosition}, repeated::nothingBefore,
     fsPosition, repeated::holdsOnePosition},
    // Any other takes it after the position: the tag's answer lost.
    {"FNOperationPositionFirst", false, Call::FNOperation, kOperationTag, {kPosition, kOperationTag},
     repeated::nothingBefore, fsPosition, repeated::holdsOnePosition},
};

struct Road {
    Face face;
    const Case* call;
    const Fault* fault;
    const Between* between;
};

std::string roadName(const Road& r) {
    return fmt::format("{}_{}_{}_{}", r.face == Face::Class ? "Class" : "Functions", r.call->name, r.fault->name,
                       r.between->name);
}

void PrintTo(const Road& r, std::ostream* out) { *out << roadName(r); }

// The till connected with its shift open and the receipt so far, the call's inputs set.
std::unique_ptr<Till> tillBefore(Register& reg, const Road& road) {
    auto till = tillOf(road.face);
    till->useRegister(reg.uri());
    if (road.between->ofdSender) till->setAutoEoD(true, 0);
    EXPECT_EQ(till->call(Call::Connect), 0);
    EXPECT_EQ(till->call(Call::OpenSession), 0);
    road.call->before(*till);
    road.call->inputs(*till);
    return till;
}

// The failed call, and what the till does before it repeats it.
void failThenGoOn(Register& reg, Till& till, const Road& road) {
    road.fault->arm(reg, road.call->faulted);
    EXPECT_EQ(till.call(road.call->call), -1);
    if (road.fault->cutsTheLink) {
        EXPECT_FALSE(till.connected());
        EXPECT_EQ(till.call(Call::Connect), 0);
    } else {
        EXPECT_TRUE(till.connected()) << "the link stays up";
    }
    if (road.between->call) till.call(*road.between->call);  // its outcome is no matter here
    if (road.between->ofdSender) std::this_thread::sleep_for(1500ms);
}

class RepeatAfterAnything : public ::testing::TestWithParam<Road> {};

TEST_P(RepeatAfterAnything, EveryCommandOfTheCallRunsOnceAndTheRepeatGetsTheRegistersAnswer) {
    const Road& road = GetParam();
    Register reg(road.call->platform);
    const auto till = tillBefore(reg, road);
    failThenGoOn(reg, *till, road);

    ASSERT_EQ(till->call(road.call->call), 0);
    for (const auto code : road.call->commands) EXPECT_EQ(reg.executed(code), 1u) << fmt::format("{:X}", code);
    road.call->holds(reg.state(), *till);
}

std::vector<Road> roads() {
    std::vector<Road> all;
    for (const auto face : {Face::Class, Face::Functions})
        for (const auto& c : kCases)
            for (const auto& f : kFaults)
                for (const auto& b : kBetweens) all.push_back({face, &c, &f, &b});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Calls, RepeatAfterAnything, ::testing::ValuesIn(roads()),
                         [](const auto& info) { return roadName(info.param); });

// After the failure the till changes its mind: the call with other arguments is a new call.
class OtherArgumentsAfterTheFailure : public ::testing::TestWithParam<Road> {};

TEST_P(OtherArgumentsAfterTheFailure, RunAsANewCall) {
    const Road& road = GetParam();
    Register reg(road.call->platform);
    const auto till = tillBefore(reg, road);
    failThenGoOn(reg, *till, road);

    const bool sale = road.call->call == Call::Sale;
    if (sale)
        till->line(1, 777, "Сахар");
    else
        till->payment(54321, "");
    ASSERT_EQ(till->call(road.call->call), 0);
    const auto s = reg.state();
    if (sale) {
        ASSERT_TRUE(s.books.receipt.has_value());
        const auto& lines = s.books.receipt->lines;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().price, 777u);
        EXPECT_EQ(reg.executed(kSale), lines.size()) << "the failed sale ran at most once";
    } else {
        std::vector<std::uint64_t> amounts;
        for (const auto& d : s.books.documents)
            if (d.code == kCashIn) amounts.push_back(d.amount);
        ASSERT_FALSE(amounts.empty());
        EXPECT_EQ(amounts.back(), 54321u);
        EXPECT_EQ(reg.executed(kCashIn), amounts.size());
        EXPECT_LE(amounts.size(), 2u);
    }
}

std::vector<Road> otherRoads() {
    std::vector<Road> all;
    for (const auto face : {Face::Class, Face::Functions})
        for (const auto* c : {&kCases[0], &kCases[1]})
            for (const auto& f : kFaults) all.push_back({face, c, &f, &kBetweens[1]});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Calls, OtherArgumentsAfterTheFailure, ::testing::ValuesIn(otherRoads()),
                         [](const auto& info) { return roadName(info.param); });

}  // namespace
}  // namespace orvanta::test
