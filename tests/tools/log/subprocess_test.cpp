// The fresh-process helper the environment-dependent tests stand on.
#include "tests/support/subprocess.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

using testsupport::runChildTest;
using testsupport::runProcess;

TEST(Subprocess, DISABLED_ChildPrintsItsEnvironmentAndDirectory) {
    // The environment array ends with a null pointer, and printing all of it lets the parent
    // notice variables it didn't pass.
    for (char** e = environ; *e; ++e) std::printf("ENV %s\n", *e);
    std::printf("CWD %s\n", std::filesystem::current_path().c_str());
    std::fprintf(stderr, "to stderr\n");
}

TEST(Subprocess, DISABLED_ChildFails) { FAIL() << "as asked"; }

// Returns only after a handled signal, so the child stays until it is killed.
TEST(Subprocess, DISABLED_ChildHangs) { ::pause(); }

TEST(Subprocess, ChildSeesExactlyTheGivenEnvironmentAndDirectory) {
    testsupport::TempDir dir;
    auto r = runChildTest("Subprocess.DISABLED_ChildPrintsItsEnvironmentAndDirectory",
                          [&] {
                              testsupport::ProcessOptions o{{"ORVANTA_X", "a b=c"}};
                              // Sanitizer variables passed on from the parent would appear in the
                              // child's list and break the exact comparison below.
                              o.in(dir.path()).inheritSanitizerOptions = false;
                              return o;
                          }());
    ASSERT_TRUE(r.childTestPassed()) << r.describe();
    std::string envLines;
    // Cuts out each entry with its newline, so an additional variable changes the joined text.
    for (std::size_t at = 0; (at = r.out.find("ENV ", at)) != std::string::npos; ++at)
        envLines += r.out.substr(at, r.out.find('\n', at) - at + 1);
    EXPECT_EQ(envLines, "ENV ORVANTA_X=a b=c\n");
    // The child reports its directory with symbolic links resolved, so the expected path must be
    // resolved too.
    EXPECT_NE(r.out.find("CWD " + std::filesystem::canonical(dir.path()).string() + "\n"), std::string::npos);
    EXPECT_EQ(r.err, "to stderr\n");
}

TEST(Subprocess, FailingFilterAndMissingProgramAreNotPasses) {
    auto failed = runChildTest("Subprocess.DISABLED_ChildFails");
    EXPECT_TRUE(failed.started);
    EXPECT_FALSE(failed.childTestPassed());
    EXPECT_EQ(failed.exitCode, 1);

    // A filter that matches nothing exits with 0, so the exit code alone can't prove that a test
    // ran.
    auto nothing = runChildTest("Subprocess.NoSuchTest");
    EXPECT_TRUE(nothing.exitedWith(0));
    EXPECT_FALSE(nothing.childTestPassed());

    auto missing = runProcess("/nonexistent/program");
    // A program that can't be executed is reported as not started, apart from one that ran and
    // failed.
    EXPECT_FALSE(missing.started);
}

TEST(Subprocess, HangingChildIsKilledAtTheDeadline) {
    auto r = runChildTest("Subprocess.DISABLED_ChildHangs", testsupport::ProcessOptions().timeoutAfter(std::chrono::milliseconds(300)));
    EXPECT_TRUE(r.timedOut);
    // The signal shows how the child ended, and timedOut shows that the deadline was the cause.
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_FALSE(r.childTestPassed());
}
