// c_classic_deinit ends an object however far it got: connected to the emulated register with
// its OFD sender running, it returns once the sender's thread is gone.
#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "bindings/c/classic_interface_c.h"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

// The register says that it exchanges documents with the OFD (model flag 44).
constexpr std::uint64_t kEoDFlag = 1ULL << 44;

std::size_t threadCount() {
    std::size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

// The count once it is `expected` (or after five seconds): threads that are started elsewhere
// get there on their own time.
std::size_t threadCountOnceAt(std::size_t expected) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (threadCount() != expected && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return threadCount();
}

TEST(CHandleEnd, DeinitOfAConnectedObjectWithItsOfdSenderRunningJoinsTheSender) {
    EmulatedDevice device(emu::Framing::V1);
    device.emulator().model().with([](emu::RegisterState& state) { state.model.flags |= kEoDFlag; });
    const std::size_t baseline = threadCount();

    void** handle = c_classic_init("ofd");
    ASSERT_NE(handle, nullptr);
    Set_ConnectionURI(handle, device.uri().c_str(), -1);
    Set_Password(handle, Get_SysAdminPassword(handle));
    ASSERT_EQ(Connect(handle), 0);
    ASSERT_TRUE(Get_Connected(handle));
    // The emulator serves the connection on a thread of its own.
    const std::size_t connected = threadCount();
    Set_AutoEoD(handle, true);
    ASSERT_TRUE(Get_AutoEoD(handle));
    ASSERT_EQ(threadCountOnceAt(connected + 1), connected + 1);

    c_classic_deinit(handle);
    // The sender is joined before deinit returns; the emulator's thread ends once it sees the
    // connection closed.
    EXPECT_LE(threadCount(), connected);
    EXPECT_EQ(threadCountOnceAt(baseline), baseline);
}

}  // namespace
}  // namespace orvanta::test
