// The members' trace makes nothing for a line no sink writes: on the null sink (the log at
// /dev/null) a getter or setter formats no value, and with the flag word 0 the members write no
// trace line at all. Each case runs in a fresh process, as the sink and the flag word are
// chosen once per process. What is formatted shows in the heap: this binary counts the bytes
// its thread allocates while a member runs, and the trace text of 4 KiB of bytes alone would
// take 12 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/support/log_lines.hpp"
#include "tests/support/subprocess.hpp"

namespace {

thread_local bool counting = false;
thread_local std::size_t counted = 0;

void* allocate(std::size_t size) {
    if (counting) counted += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace orvanta::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes this thread allocates while `work` runs.
template <class Work>
std::size_t bytesAllocatedBy(Work work) {
    counted = 0;
    counting = true;
    work();
    counting = false;
    return counted;
}

constexpr std::size_t kSize = 4096;

TEST(QuietTrace, DISABLED_ChildFormatsNothingOnTheNullSink) {
    classic_interface object("quiet");
    object.Set_TLVData(Bytes(kSize, 0xA5));
    // The copy handed back, and nothing of its text.
    EXPECT_LT(bytesAllocatedBy([&] { EXPECT_EQ(object.Get_TLVData().size(), kSize); }), kSize + 512);
    const std::string text(4 * kSize, 'x');
    // The stored copy, and nothing of the argument's text.
    EXPECT_LT(bytesAllocatedBy([&] { object.Set_StringForPrinting(text); }), text.size() + 512);
    EXPECT_EQ(bytesAllocatedBy([&] { object.Set_Quantity(0.1); }), 0u);
    EXPECT_EQ(bytesAllocatedBy([&] { EXPECT_EQ(object.Get_Quantity(), 0.1); }), 0u);
}

TEST(QuietTrace, NothingIsFormattedWithTheLogAtDevNull) {
    const auto run = testsupport::runChildTest("QuietTrace.DISABLED_ChildFormatsNothingOnTheNullSink",
                                               {{"ORVANTA_LOG_PATH", "/dev/null"}});
    EXPECT_TRUE(run.childTestPassed()) << run.describe();
}

// Child: the lines of the instance "flags" under the flag word of the parent's choosing; the
// expectation comes in MEMBER_TRACE ("on" or "off").
TEST(QuietTrace, DISABLED_ChildTracesByTheMemberTraceBit) {
    ASSERT_TRUE(testsupport::LogLines::catchAll());
    const bool on = std::string(std::getenv("MEMBER_TRACE")) == "on";
    {
        classic_interface object("flags");
        object.Set_TLVData(Bytes{0x01, 0xAB});
        EXPECT_EQ(object.Get_TLVData().size(), 2u);
        EXPECT_EQ(object.AboutBox(), -12);  // not supported: its failure lines are no trace
    }
    std::vector<std::string> traced;
    for (const auto& line : testsupport::LogLines::lines())
        if (line.logger == "ci_flags" && line.level == 'T') traced.push_back(line.message);
    if (on) {
        EXPECT_EQ(traced, (std::vector<std::string>{"Set_TLVData(`01 AB`)", "Set_TLVData() ok", "Get_TLVData()",
                                                    "Get_TLVData() -> `01 AB`", "AboutBox()"}));
    } else {
        EXPECT_TRUE(traced.empty()) << traced.front();
    }
    // The instance's own lines stay, whatever the bit.
    EXPECT_TRUE(testsupport::LogLines::contains('I', "classic_interface()"));
}

TEST(QuietTrace, TheMembersTraceOnlyWithTheirFlagBit) {
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "on"}, {"32", "on"}, {"63", "on"}, {"0", "off"}, {"31", "off"}, {"16", "off"}};
    for (const auto& [flags, expected] : cases) {
        testsupport::ProcessOptions options{{"MEMBER_TRACE", expected}};
        if (flags != nullptr) options.set("ORVANTA_LOG_FLAGS", flags);
        const auto run = testsupport::runChildTest("QuietTrace.DISABLED_ChildTracesByTheMemberTraceBit", options);
        EXPECT_TRUE(run.childTestPassed()) << (flags ? flags : "unset") << "\n" << run.describe();
    }
}

}  // namespace
}  // namespace orvanta::test
