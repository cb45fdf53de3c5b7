// Declarative documents carried out by the classic model on the emulated register in both
// framings: the commands go out unchanged under the application's system-administrator
// password, a register still printing is asked again, and every failure ends with -8 and the
// document's own record in DeclarativeOutput.
#include <chrono>
#include <cstdint>
#include <string>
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

class Declarative : public testing::TestWithParam<emu::Framing> {
protected:
    Declarative() {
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

    EmulatedClassic classic{GetParam()};
    std::size_t from_ = 0;
};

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

TEST_P(Declarative, ALinkDroppedMidDocumentFailsIt) {
    ASSERT_EQ(render(kStatusPath, ""), 0);
    const std::vector<std::uint16_t> codes = codesSent();
    classic.control(fmt::format("fault close-mid-answer code={:X} once", codes.back()));
    EXPECT_EQ(render(kStatusPath, ""), -8);
    EXPECT_EQ(output().at("status"), "error");
}

INSTANTIATE_TEST_SUITE_P(Framings, Declarative, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

}  // namespace
}  // namespace orvanta::test
