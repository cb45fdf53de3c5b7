// What each kind of failure of an operation body becomes: its code, its text and a fresh
// Connected.
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "device/protocol/range_checks.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

std::string textOf(std::int32_t code) { return errorText(code, currentLanguage()); }

struct Failure {
    const char* name;
    std::function<void()> body;
    std::int32_t code;
    // ResultCodeDescription; empty: the text of the code.
    std::string text;
    // The line the handler logs at error besides "<name>() fail"; empty: the same text.
    std::string logged;

    std::string description() const { return text.empty() ? textOf(code) : text; }
    std::string line() const { return logged.empty() ? description() : logged; }
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class Handlers : public ::testing::TestWithParam<Failure> {};

TEST_P(Handlers, GiveTheCodeAndTextAndRefreshConnected) {
    EmulatedClassic classic;
    auto& impl = classic.impl();
    // Stale on purpose: the handler asks the link.
    impl.Connected.set(false);
    testsupport::LogLines::clear();

    EXPECT_EQ(impl.runOperation("Body", GetParam().body), GetParam().code);
    EXPECT_EQ(impl.ResultCode.get(), GetParam().code);
    EXPECT_EQ(impl.ResultCodeDescription.get(), GetParam().description());
    EXPECT_TRUE(impl.Connected.get());
    EXPECT_TRUE(testsupport::LogLines::contains('D', "Body() fail"));
    EXPECT_TRUE(testsupport::LogLines::contains('E', GetParam().line()));
    // Nothing reached the register.
    EXPECT_TRUE(classic.device().requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Handlers,
    ::testing::Values(
        Failure{"BadCommandResult", [] { throw BadCommandResultException(37); }, 37, "", ""},
        Failure{"OwnMessage", [] { throw BadCommandResultException(-16, "Call FNBeginReadArchive first"); }, -16,
                "Call FNBeginReadArchive first", ""},
        Failure{"OutOfRange", [] { throw OutOfRangeException("Invalid property Tax2"); }, -9, "Invalid property Tax2",
                ""},
        Failure{"DriverException", [] { throw Exception(51, "can't parse url"); }, -8, "", "can't parse url"},
        Failure{"StandardException", [] { throw std::runtime_error("broken {} braces"); }, -8, "", "broken {} braces"},
        Failure{"AnInt", [] { throw 7; }, -8, "", ""},
        Failure{"NotSupported", [] { throwNotSupported(); }, -12, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A body that throws from inside the trace hook's scope still ends the call before the
// handler writes, and the hook is closed first.
TEST(Envelope, TheTraceClosesBeforeTheCallEndsAndTheHandlerWritesAfter) {
    static std::vector<std::string>* order = nullptr;
    std::vector<std::string> seen;
    order = &seen;
    struct Trace {
        Trace(classic_interface::Impl&, const char* name) { order->push_back(std::string("open ") + name); }
        ~Trace() { order->push_back("close"); }
    };
    classic_interface::Impl impl("trace");
    impl.useDefaultPropertyIfNotSetByUser = true;
    impl.setPropertyTouchedCallback([&](const std::string& name) {
        seen.push_back(name + (impl.touchedNames.empty() ? " after end" : ""));
    });
    impl.ErrorDescription.set("kept");
    seen.clear();
    impl.runOperation<Trace>("Op", [&] {
        impl.OperatorNumber.set(3);
        throwNotSupported();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"open Op", "OperatorNumber", "close", "ResultCode after end",
                                              "ResultCodeDescription", "Connected"}));
    EXPECT_EQ(impl.ErrorDescription.get(), "");
    EXPECT_EQ(impl.OperatorNumber.get(), 0);
    EXPECT_EQ(impl.ResultCode.get(), -12);
}

// A new object holds an unconnected device object, the catalogue's defaults and the working
// state every operation starts from; constructing it sends nothing anywhere.
TEST(ImplObject, AFreshObjectIsUnconnectedWithItsDefaults) {
    classic_interface owner;
    classic_interface::Impl impl("fresh", &owner);
    EXPECT_EQ(impl.owner, &owner);
    ASSERT_NE(impl.device, nullptr);
    EXPECT_FALSE(impl.device->nativePrinter()->getProtocol()->isConnected());
    EXPECT_EQ(impl.ConnectionURI.get(), "serial://COM0?baudrate=4800&timeout=15000");
    EXPECT_FALSE(impl.Connected.get());
    EXPECT_EQ(impl.ResultCode.get(), 0);
    EXPECT_EQ(impl.barcodeShowText, 1);
    EXPECT_EQ(impl.stlvUnderConstruction, nullptr);
    EXPECT_TRUE(impl.stlvLevels.empty());
    EXPECT_FALSE(impl.productCodeSent);
    EXPECT_TRUE(impl.autoReadDetailedErrorDescription);
    EXPECT_FALSE(impl.errorDescriptionRead);
    EXPECT_EQ(impl.dataPresentation, 0);
    EXPECT_TRUE(impl.archiveDocuments.empty());
    EXPECT_FALSE(impl.skipRequisitePrint);
    EXPECT_FALSE(impl.useDefaultPropertyIfNotSetByUser);
    EXPECT_TRUE(impl.touchedNames.empty());
}

}  // namespace
}  // namespace orvanta::test
