// Declarative documents carried out by the classic model on the emulated register in both
// framings: the commands go out unchanged under the application's system-administrator
// password, a register still printing is asked again, a refusal ends with -8 and a lost answer
// with -11, each with the document's own record in DeclarativeOutput, and a document with a
// command the framing cannot carry is refused before anything goes out.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using namespace std::chrono_literals;

const bool kLogCaught = testsupport::LogLines::catchAll();

constexpr const char* kStatusPath = "/api/v2.0/service/status";
constexpr const char* kCheckPath = "/api/v2.0/operation/check";
constexpr std::uint32_t kPassword = 4242;

std::string sale(const std::string& name = "Milk") {
    return fmt::format(R"({{"operation_type": "in", "tax_system_type": 1, "cashier": "Ivanov", "total_cash": 10,
        "items": [{{"name": "{}", "price": 10, "quantity": 1}}]}})",
                       name);
}

emu::Framing framingOf(emu::Framing framing) { return framing; }

// A register with its shift open and its administrator's password changed, and the document
// runs of one test on it.
template <class Param>
class DeclarativeOn : public testing::TestWithParam<Param> {
protected:
    DeclarativeOn() {
        // The password changed on both sides: a document under the factory password would be
        // refused.
        classic.emulator().model().with([](emu::RegisterState& s) {
            s.passwords.operators[29] = kPassword;
            s.books.shift = {true, 1, emu::registerNow(s)};
            s.fs.sessionOpen = true;
            s.fs.sessionNumber = 1;
            s.fs.sessionOpenedAt = emu::registerNow(s);
            emu::syncMode(s);
        });
        impl().SysAdminPassword.set(static_cast<std::int32_t>(kPassword));
        testsupport::LogLines::clear();
    }

    Impl& impl() { return classic.impl(); }
    int render(const std::string& path, const std::string& input) {
        impl().DeclarativeEndpointPath.set(path);
        impl().DeclarativeInput.set(input);
        from_ = classic.device().requests().size();
        return classic.run("RenderDeclarativeDocument", &Impl::RenderDeclarativeDocument);
    }
    boost::json::object output() { return boost::json::parse(impl().DeclarativeOutput.get()).as_object(); }
    // The requests of the last render.
    std::vector<emu::RequestRecord> sent() {
        auto all = classic.device().requests();
        return std::vector<emu::RequestRecord>(all.begin() + static_cast<std::ptrdiff_t>(from_), all.end());
    }
    std::vector<std::uint16_t> codesSent() {
        std::vector<std::uint16_t> codes;
        for (const auto& r : sent()) codes.push_back(r.code);
        return codes;
    }

    std::uint32_t lastDocument() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.lastDocumentNumber; });
    }
    std::size_t closedReceipts() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.books.closedReceipts.size(); });
    }
    bool receiptOpen() {
        return classic.emulator().model().with(
            [](emu::RegisterState& s) { return s.books.receipt.has_value() || s.fs.receipt.has_value(); });
    }
    std::string errorDescription() { return std::string(output().at("error").at("description").as_string()); }
    // A new connection, as the application makes one after a lost answer.
    void reconnect() {
        impl().Set_Password(static_cast<std::int32_t>(kPassword));
        classic.connect();
    }

    EmulatedClassic classic{framingOf(this->GetParam())};
    std::size_t from_ = 0;
};

using Declarative = DeclarativeOn<emu::Framing>;

TEST_P(Declarative, AStatusDocumentGoesOutUnderTheApplicationsPassword) {
    EXPECT_EQ(render(kStatusPath, ""), 0) << impl().DeclarativeOutput.get();
    EXPECT_EQ(output().at("status"), "done");
    EXPECT_FALSE(output().at("result").is_null());
    ASSERT_FALSE(sent().empty());
    for (const auto& r : sent()) {
        EXPECT_EQ(r.password, std::optional<std::uint32_t>(kPassword)) << std::hex << r.code;
        EXPECT_EQ(r.result, 0) << std::hex << r.code;
    }
}

TEST_P(Declarative, ACheckDocumentIsCarriedOutAndItsRecordKept) {
    const std::uint32_t before =
        classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.lastDocumentNumber; });
    EXPECT_EQ(render(kCheckPath, sale()), 0) << impl().DeclarativeOutput.get();
    EXPECT_EQ(output().at("status"), "done");
    EXPECT_EQ(classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.lastDocumentNumber; }),
              before + 1);
    for (const auto& r : sent()) EXPECT_EQ(r.password, std::optional<std::uint32_t>(kPassword)) << std::hex << r.code;
}

TEST_P(Declarative, ARegisterStillPrintingGetsTheSameCommandAgainAfterAPause) {
    for (int i = 0; i < 3; ++i) classic.control("fault result code=all once value=80");
    EXPECT_EQ(render(kStatusPath, ""), 0) << impl().DeclarativeOutput.get();
    const auto requests = sent();
    ASSERT_GE(requests.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(requests[i].request, requests[0].request);
        EXPECT_GE(requests[i].time - requests[i - 1].time, 45ms);
    }
    EXPECT_NE(requests.size() > 4 ? requests[4].request : emu::Bytes{}, requests[0].request);
    EXPECT_EQ(output().at("status"), "done");
}

TEST_P(Declarative, ARegisterThatStaysBusyFailsTheDocumentAfterTheProtocolTimeout) {
    classic.control("fault result code=all sticky value=80");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(render(kStatusPath, ""), -8);
    // The one command, sent again until the protocol timeout (2 s) had passed since the first.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(output().at("status"), "error");
    const auto requests = sent();
    ASSERT_GE(requests.size(), 2u);
    for (const auto& r : requests) EXPECT_EQ(r.request, requests.front().request);
}

TEST_P(Declarative, AnUnknownPathIsAParseProblemWithTheLibrarysErrorObject) {
    EXPECT_EQ(render("/api/v2.0/nothing/here", ""), -8);
    EXPECT_EQ(output().at("code"), 1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(testsupport::LogLines::startingWith("RenderDeclarativeDocument: parse problem: ").size(), 1u);
    EXPECT_EQ(testsupport::LogLines::count("RenderDeclarativeDocument: parse problem: " + impl().DeclarativeOutput.get()),
              1u);
}

// A refusal of the first or of the last command: -8 and an error record, and nothing sent
// after the failed command.
TEST_P(Declarative, AFailingCommandAnywhereFailsTheDocument) {
    ASSERT_EQ(render(kStatusPath, ""), 0);
    const std::vector<std::uint16_t> codes = codesSent();
    ASSERT_GE(codes.size(), 2u);
    for (const std::size_t failing : {std::size_t{0}, codes.size() - 1}) {
        SCOPED_TRACE(failing);
        classic.control(fmt::format("fault result code={:X} once value=2", codes[failing]));
        EXPECT_EQ(render(kStatusPath, ""), -8);
        EXPECT_EQ(output().at("status"), "error");
        EXPECT_FALSE(output().at("error").is_null());
        EXPECT_EQ(codesSent(), std::vector<std::uint16_t>(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(failing + 1)));
        classic.control("clear");
    }
}

// Inputs that cannot make a document: each fails with a code, and no call leaves the record
// of the call before it.
TEST_P(Declarative, BadInputsFailAndNeverLeaveThePreviousRecord) {
    const std::vector<std::pair<const char*, std::string>> inputs{
        {"empty", ""}, {"not JSON", "{\"operation_type\": "}, {"not an object", "[1, 2]"}};
    for (const auto& [what, input] : inputs) {
        SCOPED_TRACE(what);
        ASSERT_EQ(render(kStatusPath, ""), 0);
        const std::string previous = impl().DeclarativeOutput.get();
        EXPECT_EQ(render(kCheckPath, input), -8);
        EXPECT_NE(impl().DeclarativeOutput.get(), previous);
        EXPECT_TRUE(output().contains("code")) << impl().DeclarativeOutput.get();
    }
}

// The library names a bad operation type in its error, so a long one makes an error object
// longer than the first buffer: it is fetched whole from the record. One past a mebibyte is
// no record worth holding and fails without one.
TEST_P(Declarative, AnErrorLongerThanTheFirstBufferIsFetchedWhole) {
    const std::string longType(3000, 'x');
    EXPECT_EQ(render(kCheckPath, fmt::format(R"({{"operation_type": "{}"}})", longType)), -8);
    EXPECT_GT(impl().DeclarativeOutput.get().size(), 3000u);
    EXPECT_EQ(output().at("status"), "error");
    EXPECT_NE(std::string(output().at("error").at("description").as_string()).find(longType), std::string::npos);
    EXPECT_EQ(testsupport::LogLines::startingWith("RenderDeclarativeDocument: parse problem: ").size(), 1u);

    EXPECT_EQ(render(kCheckPath, fmt::format(R"({{"operation_type": "{}"}})", std::string(1100 * 1024, 'x'))), -8);
    EXPECT_EQ(impl().DeclarativeOutput.get(), "");
}

TEST_P(Declarative, ALinkDroppedMidDocumentFailsItAsAnUnknownOutcome) {
    ASSERT_EQ(render(kStatusPath, ""), 0);
    const std::vector<std::uint16_t> codes = codesSent();
    classic.control(fmt::format("fault close-mid-answer code={:X} once", codes.back()));
    EXPECT_EQ(render(kStatusPath, ""), -11);
    EXPECT_EQ(output().at("status"), "error");
}

// "QUJD" is the base64 text of "ABC": a marking code of 3 * n bytes.
std::string markingCodeOf(std::size_t groups) {
    std::string text;
    for (std::size_t i = 0; i < groups; ++i) text += "QUJD";
    return text;
}

// A member that makes one command longer than a frame of the connection's framing refuses the
// document whole: nothing goes out, and the record names the member.
TEST_P(Declarative, AFieldTooLongForAFrameRefusesTheDocumentBeforeAnythingGoesOut) {
    struct Row {
        const char* path;
        std::string input;
        const char* member;
    };
    const auto receiptWith = [](const std::string& members, const std::string& item) {
        return fmt::format(R"({{"operation_type": "in", "tax_system_type": 1, "total_cash": 10, {}
            "items": [{{"name": "Milk", "price": 10, "quantity": 1{}}}]}})",
                           members, item);
    };
    const bool byteFraming = GetParam() == emu::Framing::V1;
    std::vector<Row> rows;
    if (byteFraming) {
        rows = {
            {kCheckPath, receiptWith(fmt::format(R"("cashier": "{}",)", std::string(300, 'c')), ""), "cashier"},
            {kCheckPath, receiptWith(fmt::format(R"("calculation_address": "{}",)", std::string(250, 'a')), ""),
             "calculation_address"},
            // 249 bytes of code: 256 with the command's code, password and length byte.
            {kCheckPath, receiptWith("", fmt::format(R"(, "item_code": {{"codes": ["QUJD", "{}"]}})", markingCodeOf(83))),
             "items[0].item_code.codes[1]"},
            {"/api/v2.0/service/day/open", fmt::format(R"({{"cashier": "{}"}})", std::string(250, 'c')), "cashier"},
        };
    } else {
        // The largest requisite a record can hold makes a command two bytes longer than a packet.
        rows = {{kCheckPath, receiptWith(fmt::format(R"("cashier": "{}",)", std::string(65525, 'c')), ""), "cashier"}};
    }
    const std::string largest = byteFraming ? "255" : "65533";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.member);
        EXPECT_EQ(render(row.path, row.input), -8);
        EXPECT_TRUE(sent().empty()) << codesSent().size();
        EXPECT_EQ(output().at("code"), 4096);
        const std::string description(output().at("description").as_string());
        EXPECT_EQ(description.rfind(std::string(row.member) + " ", 0), 0u) << description;
        EXPECT_NE(description.find(largest), std::string::npos) << description;
        EXPECT_FALSE(receiptOpen());
    }
    // The longest code a frame carries still goes out.
    EXPECT_EQ(render(kCheckPath, receiptWith("", fmt::format(R"(, "item_code": {{"codes": ["{}"]}})", markingCodeOf(82)))),
              0)
        << impl().DeclarativeOutput.get();
    EXPECT_FALSE(sent().empty());
}

INSTANTIATE_TEST_SUITE_P(Framings, Declarative, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

// An answer of the receipt's closing or of an item that never came (cut off with the link,
// late past the timeout, kept back): the register may have carried the command out, so the
// call is no refusal (-8 with a register code) but -11, its record naming the command.
struct LostAnswer {
    emu::Framing framing;
    const char* name;
    const char* fault;
    std::uint16_t code;
    // The packet framing asks again and gets the answer the register kept.
    bool recovered = false;
};

emu::Framing framingOf(const LostAnswer& lost) { return lost.framing; }

using LostAnswers = DeclarativeOn<LostAnswer>;

TEST_P(LostAnswers, EndTheDocumentAsAnUnknownOutcome) {
    const LostAnswer& lost = GetParam();
    const std::uint32_t before = lastDocument();
    classic.control(fmt::format("fault {} code={:X} once", lost.fault, lost.code));
    const int result = render(kCheckPath, sale());
    if (lost.recovered) {
        EXPECT_EQ(result, 0) << impl().DeclarativeOutput.get();
        EXPECT_EQ(output().at("status"), "done");
        EXPECT_EQ(lastDocument(), before + 1);
        return;
    }
    EXPECT_EQ(result, -11) << impl().DeclarativeOutput.get();
    EXPECT_EQ(output().at("status"), "error");
    const std::string description = errorDescription();
    EXPECT_EQ(description.rfind(fmt::format("Command {:#04x} execution failed with error -11:", lost.code), 0), 0u)
        << description;
    EXPECT_EQ(description.find("255"), std::string::npos) << description;
    EXPECT_EQ(impl().ResultCodeDescription.get(), description);
    // Nothing after the command whose answer was lost.
    ASSERT_FALSE(codesSent().empty());
    EXPECT_EQ(codesSent().back(), lost.code);

    // What the register did, seen afresh: the closing was carried out, the item too, and the
    // receipt it left open ends with CancelCheck.
    std::this_thread::sleep_for(1500ms);  // the late answer has gone out
    reconnect();
    if (lost.code == 0xFF45) {
        EXPECT_FALSE(receiptOpen());
        EXPECT_EQ(lastDocument(), before + 1);
        EXPECT_EQ(closedReceipts(), 1u);
    } else {
        EXPECT_TRUE(receiptOpen());
        EXPECT_EQ(classic.run("CancelCheck", &Impl::CancelCheck), 0) << impl().ResultCodeDescription.get();
        EXPECT_FALSE(receiptOpen());
        EXPECT_EQ(lastDocument(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostAnswers,
    testing::Values(LostAnswer{emu::Framing::V1, "V1ClosingCutOff", "close-mid-answer", 0xFF45},
                    LostAnswer{emu::Framing::V1, "V1ClosingLate", "delay value=3000", 0xFF45},
                    LostAnswer{emu::Framing::V1, "V1ClosingKeptBack", "no-answer", 0xFF45},
                    LostAnswer{emu::Framing::V1, "V1ItemCutOff", "close-mid-answer", 0xFF46},
                    LostAnswer{emu::Framing::V1, "V1ItemLate", "delay value=3000", 0xFF46},
                    LostAnswer{emu::Framing::V1, "V1ItemKeptBack", "no-answer", 0xFF46},
                    LostAnswer{emu::Framing::V2, "V2ClosingCutOff", "close-mid-answer", 0xFF45},
                    LostAnswer{emu::Framing::V2, "V2ClosingLate", "delay value=3000", 0xFF45},
                    LostAnswer{emu::Framing::V2, "V2ClosingKeptBack", "no-answer", 0xFF45, true},
                    LostAnswer{emu::Framing::V2, "V2ItemCutOff", "close-mid-answer", 0xFF46},
                    LostAnswer{emu::Framing::V2, "V2ItemLate", "delay value=3000", 0xFF46},
                    LostAnswer{emu::Framing::V2, "V2ItemKeptBack", "no-answer", 0xFF46, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The packet framing's register answers a byte-identical repeat from its memory: the same
// document sent again closes no second receipt, after Connect or on the link that stayed up,
// whatever query ran in between.
struct Repeat {
    const char* name;
    const char* fault;
    bool reconnect;   // the link was cut: Connect before the repeat
    bool queryFirst;  // GetECRStatus between the failure and the repeat
};

emu::Framing framingOf(const Repeat&) { return emu::Framing::V2; }

class RepeatedDocument : public DeclarativeOn<Repeat> {};

TEST_P(RepeatedDocument, AfterALostClosingClosesNoSecondReceipt) {
    const Repeat& repeat = GetParam();
    const std::uint32_t before = lastDocument();
    classic.control(std::string("fault ") + repeat.fault + " code=FF45 once");
    ASSERT_EQ(render(kCheckPath, sale()), -11) << impl().DeclarativeOutput.get();
    if (repeat.reconnect) reconnect();
    if (repeat.queryFirst) {
        impl().Set_Password(static_cast<std::int32_t>(kPassword));
        EXPECT_EQ(classic.run("GetECRStatus", &Impl::GetECRStatus), 0) << impl().ResultCodeDescription.get();
    }
    EXPECT_EQ(render(kCheckPath, sale()), 0) << impl().DeclarativeOutput.get();
    EXPECT_EQ(output().at("status"), "done");
    EXPECT_EQ(lastDocument(), before + 1);
    EXPECT_EQ(closedReceipts(), 1u);
    EXPECT_FALSE(receiptOpen());
}

INSTANTIATE_TEST_SUITE_P(
    PacketFraming, RepeatedDocument,
    testing::Values(Repeat{"CutOffThenConnect", "close-mid-answer", true, false},
                    Repeat{"CutOffThenConnectAndAQuery", "close-mid-answer", true, true},
                    Repeat{"LateOnTheLiveLink", "delay value=3000", false, false},
                    Repeat{"LateThenAQueryOnTheLiveLink", "delay value=3000", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanta::test
