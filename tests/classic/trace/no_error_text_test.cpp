// The text of result code 0: looked up once per process, in the process's language.
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/no_error_text.hpp"
#include "tests/support/subprocess.hpp"

namespace {

TEST(NoErrorText, DISABLED_ChildEightFirstCallersGetOnePointer) {
    constexpr int kThreads = 8;
    std::vector<const char*> seen(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = noErrorText();
        });
    for (auto& t : threads) t.join();
    for (const char* text : seen) EXPECT_EQ(text, seen[0]);
    EXPECT_EQ(noErrorText(), seen[0]);
    EXPECT_STREQ(seen[0], std::getenv("EXPECTED_TEXT"));
}

// A fresh process each, so that the eight threads make the process's first call.
TEST(NoErrorText, IsNoErrorsInEnglish) {
    const auto r = testsupport::runChildTest("NoErrorText.DISABLED_ChildEightFirstCallersGetOnePointer",
                                             {{"ORVANTA_LANG", "en"}, {"EXPECTED_TEXT", "No errors"}});
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(NoErrorText, IsOshibokNetInRussian) {
    const auto r = testsupport::runChildTest("NoErrorText.DISABLED_ChildEightFirstCallersGetOnePointer",
                                             {{"ORVANTA_LANG", "ru"}, {"EXPECTED_TEXT", "Ошибок нет"}});
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

}  // namespace
