// A call whose answer the link cut off, repeated by the application after Connect (or after
// the implicit reconnect of ReconnectPort) over the packet framing, through the exported C++
// class and through the C functions: the register carries the call out once, and the repeat
// returns the register's own answer to it, which the register gave again from its memory when
// the new connection settled the request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/classic/connection/repeated_calls.hpp"
#include "tests/classic/connection/tills.hpp"
#include "tests/support/emulated_device.hpp"

namespace orvanta::test {
namespace {

// Every request with `code` the register took off the wire, on every connection.
std::vector<emu::RequestRecord> requestsOf(emu::Emulator& emulator, std::uint16_t code) {
    std::vector<emu::RequestRecord> found;
    for (const auto& journal : emulator.journals())
        for (const auto& r : journal->requests())
            if (r.code == code) found.push_back(r);
    return found;
}

std::size_t countOf(const std::vector<emu::RequestRecord>& records, emu::Disposition disposition) {
    std::size_t n = 0;
    for (const auto& r : records) n += r.disposition == disposition ? 1 : 0;
    return n;
}

struct Case {
    const char* name;
    std::uint16_t code;
    Call call;
    std::function<void(Till&)> before;  // the receipt so far
    std::function<void(Till&)> inputs;
    // What the register holds of the call, and what the call wrote from its answer.
    std::function<void(const emu::RegisterState&, Till&)> holds;
};

const Case kCases[] = {
    {"Sale", 0x80, Call::Sale, repeated::nothingBefore, repeated::tea, repeated::holdsTheSale},
    {"CloseCheck", 0x85, Call::CloseCheck, repeated::teaSold, repeated::paidWithChange,
     repeated::holdsTheClosedReceipt},
    {"CashIncome", 0x50, Call::CashIncome, repeated::nothingBefore, repeated::cashIn, repeated::holdsTheCashIn},
    {"FNOperation", 0xFF46, Call::FNOperation, repeated::nothingBefore,
     [](Till& till) {
         repeated::tea(till);
         till.saleOfGoods();
     },
     repeated::holdsOnePosition},
};

// How the application gets the link back after the cut.
enum class Recovery { Connect, ReconnectPort };

struct Road {
    Face face;
    Recovery recovery;
    const Case* call;
};

std::string roadName(const Road& r) {
    return fmt::format("{}_{}_{}", r.face == Face::Class ? "Class" : "Functions",
                       r.recovery == Recovery::Connect ? "Connect" : "ReconnectPort", r.call->name);
}

void PrintTo(const Road& r, std::ostream* out) { *out << roadName(r); }

class CutThenRepeat : public ::testing::TestWithParam<Road> {};

TEST_P(CutThenRepeat, TheRegisterHoldsTheCallOnceAndTheRepeatGetsItsAnswer) {
    const auto& [face, recovery, c] = GetParam();
    EmulatedDevice emulated(emu::Framing::V2);
    const auto till = tillOf(face);
    till->useRegister(emulated.uri());
    if (recovery == Recovery::ReconnectPort) till->setReconnectPort(true);
    ASSERT_EQ(till->call(Call::Connect), 0);
    ASSERT_EQ(till->call(Call::OpenSession), 0);
    c->before(*till);
    c->inputs(*till);

    emulated.control(fmt::format("fault close-mid-answer code={:X}", c->code));
    EXPECT_EQ(till->call(c->call), -1);
    if (recovery == Recovery::Connect) {
        EXPECT_FALSE(till->connected());
        ASSERT_EQ(till->call(Call::Connect), 0);
    } else {
        EXPECT_TRUE(till->connected()) << "reconnected by the failure's handler";
    }
    ASSERT_EQ(till->call(c->call), 0);

    const auto records = requestsOf(emulated.emulator(), c->code);
    EXPECT_EQ(countOf(records, emu::Disposition::Executed), 1u);
    EXPECT_EQ(countOf(records, emu::Disposition::FromCache), 1u) << "the repeat, answered from memory";
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().answer, records.front().answer);
    c->holds(emulated.emulator().model().with([](emu::RegisterState& s) { return s; }), *till);
}

std::vector<Road> roads() {
    std::vector<Road> all;
    for (const auto face : {Face::Class, Face::Functions})
        for (const auto recovery : {Recovery::Connect, Recovery::ReconnectPort})
            for (const auto& c : kCases) all.push_back({face, recovery, &c});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Calls, CutThenRepeat, ::testing::ValuesIn(roads()),
                         [](const auto& info) { return roadName(info.param); });

}  // namespace
}  // namespace orvanta::test
