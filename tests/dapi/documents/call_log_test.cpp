// The "dapi_main" line of every entry point, seen through the application's log callback in
// fresh processes (the log-flag word and the log sink are fixed once per process).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/dapi/documents/open_document.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta::dapi::test {
namespace {

// Calls the entry points in a child process and then searches the lines caught from the log for
// the text of each call. The catching starts here, during static initialisation, before a test can
// make the first call. The DISABLED_ tests are the children's bodies; the enabled ones start them
// by name with their own environment and pass on the outcome. Renaming a child therefore means
// changing the string its parent passes to runChildTest.
const bool caught = testsupport::LogLines::catchAll();

std::string ptr(const void* p) { return fmt::format("{}", fmt::ptr(p)); }

bool logged(const std::string& line) { return testsupport::LogLines::contains('D', line); }

TEST(CallLog, DISABLED_ChildEveryEntryPoint) {
    // With nothing caught, the password loop at the end would pass without having looked at a
    // single line.
    ASSERT_TRUE(caught);
    // The passwords are long, distinctive numbers because they are searched for as substrings; a
    // short one such as 30 could turn up in a pointer or a length.
    api_context* context = dapi_fr_init(R"({"admin_password":271828,"user_password":314159,"fs_table":18})");
    document* doc = dapi_fr_doc_open(context, kStatusPath, "");
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    char buffer[512];
    EXPECT_EQ(dapi_fr_doc_parse(doc, &count, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(dapi_fr_doc_command_output(doc, 0, buffer, sizeof buffer, &length), 0);
    // FF 01 echoes the command's code and 7E is a nonzero result, so the call gives 8 and its log
    // line has to show that.
    EXPECT_EQ(dapi_fr_doc_command_input(doc, 0, "\xFF\x01\x7E", 3, buffer, sizeof buffer, &length), 8);
    EXPECT_EQ(dapi_fr_doc_result(doc, buffer, sizeof buffer, &length), 0);
    // Taken while both handles are still live; after the release only these texts are used.
    const std::string documentText = ptr(doc);
    const std::string contextText = ptr(context);
    dapi_fr_doc_close(doc);
    dapi_fr_deinit(context);
    // Not JSON, yet it holds a password, so only its length may be logged: 14 + 1 + 6 = 21 bytes.
    dapi_fr_deinit(dapi_fr_init("admin_password=271828"));
    dapi_fr_deinit(dapi_fr_init(nullptr));

    EXPECT_TRUE(logged(R"(dapi_fr_init(config: {"admin_password":"**","user_password":"**","fs_table":18}))"));
    EXPECT_TRUE(logged("dapi_fr_doc_open(context: " + contextText + ",path: /api/v2.0/service/status)"));
    EXPECT_TRUE(logged("dapi_fr_doc_parse(document: " + documentText + ") -> 0"));
    EXPECT_TRUE(logged("dapi_fr_doc_command_output(document: " + documentText + ") -> 0"));
    EXPECT_TRUE(logged("dapi_fr_doc_command_input(document: " + documentText + ") -> 8"));
    EXPECT_TRUE(logged("dapi_fr_doc_result(document: " + documentText + ") -> 0"));
    EXPECT_TRUE(logged("dapi_fr_doc_close(document: " + documentText + ")"));
    EXPECT_TRUE(logged("dapi_fr_deinit(context: " + contextText + ")"));
    EXPECT_TRUE(logged("dapi_fr_init(config: <21 bytes, not a JSON object>)"));
    EXPECT_TRUE(logged("dapi_fr_init(config: NULL)"));
    for (const auto& line : testsupport::LogLines::lines()) {
        EXPECT_EQ(line.message.find("271828"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("314159"), std::string::npos) << line.message;
    }
}

TEST(CallLog, EveryEntryPointLogsItsCallWithoutPasswords) {
    // No log-flag word: every bit is set, the diagnostic lines included.
    const auto run = testsupport::runChildTest("CallLog.DISABLED_ChildEveryEntryPoint", {{"ORVANTA_LOG_PATH", "/dev/null"}});
    EXPECT_TRUE(run.childTestPassed()) << run.describe();
}

TEST(CallLog, DISABLED_ChildQuietWithoutTheDiagnosticBit) {
    ASSERT_TRUE(caught);
    dapi_fr_deinit(dapi_fr_init(nullptr));
    // With the bit set, this pair of calls would leave an init line and a deinit line.
    EXPECT_TRUE(testsupport::LogLines::startingWith("dapi_fr_").empty());
}

TEST(CallLog, TheCallLinesNeedTheDiagnosticBit) {
    const auto run = testsupport::runChildTest("CallLog.DISABLED_ChildQuietWithoutTheDiagnosticBit",
                                               {{"ORVANTA_LOG_FLAGS", "15"}});
    EXPECT_TRUE(run.childTestPassed()) << run.describe();
}

}  // namespace
}  // namespace orvanta::dapi::test
