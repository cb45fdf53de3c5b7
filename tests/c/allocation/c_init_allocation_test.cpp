// c_classic_init when an allocation fails, wherever it fails while the object is made: NULL and
// one error line, nothing leaked, and the next call makes an object as usual.
#include <string>

#include <gtest/gtest.h>

#include "bindings/c/classic_interface_c.h"
#include "tests/support/failing_allocation.hpp"
#include "tests/support/log_lines.hpp"

namespace {

static const bool caught = testsupport::LogLines::catchAll();

// A handle that holds a working object: it answers a setter and its getter.
void expectWorking(void** handle) {
    ASSERT_NE(handle, nullptr);
    Set_Department(handle, 3);
    EXPECT_EQ(Get_Department(handle), 3);
}

TEST(CInitAllocation, EveryFailedAllocationGivesNullAndAnErrorLine) {
    void** handle = nullptr;
    std::size_t refusals = 0;
    const long allocations = testsupport::everyAllocationFailing([&] { handle = c_classic_init("allocation"); },
                                                                  [&](bool struck) {
        if (handle == nullptr) {
            EXPECT_TRUE(struck);
            ++refusals;
            EXPECT_EQ(testsupport::LogLines::count("c_classic_init: std::bad_alloc"), refusals);
            return;
        }
        // A failure the object's making absorbed (a log line that could not be written) leaves
        // it whole.
        expectWorking(handle);
        c_classic_deinit(handle);
    });
    EXPECT_GT(allocations, 0);
    EXPECT_GT(refusals, 0u);
    handle = c_classic_init("allocation");
    expectWorking(handle);
    c_classic_deinit(handle);
}

// The name is taken as its bytes, whatever they are; none is refused.
TEST(CInitAllocation, AnyNameMakesAnObject) {
    const std::string longName(4096, 'n');
    for (const char* name : {static_cast<const char*>(nullptr), "", "\xff\xfe\x01 \t]", longName.c_str()}) {
        void** handle = c_classic_init(name);
        expectWorking(handle);
        c_classic_deinit(handle);
    }
}

}  // namespace
