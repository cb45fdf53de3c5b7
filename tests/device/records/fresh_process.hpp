#pragma once
// Runs one test of this binary again in a fresh process with a changed environment, for
// behaviour that the process decides once (language, log flags, log sink).
#include <map>
#include <string>

namespace orvanta::testing {

// Exit status of `/proc/self/exe --gtest_filter=<test>` run with `environment` added to
// (or, for an empty value, removed from) the current one; -1 when it could not be run.
int runTestInFreshProcess(const std::string& test, const std::map<std::string, std::string>& environment);

// True inside such a child run (the variable ORVANTA_TEST_CHILD is set). A test meant only
// for the child skips itself otherwise.
bool isFreshProcessChild();

}  // namespace orvanta::testing
