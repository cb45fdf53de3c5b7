// The three callback members: where the log lines go after the first setLogCallback of a
// process (each case in a fresh child process), a receiver that calls back into the library,
// and the property callbacks around a real operation against the emulated register.
#include <array>
#include <atomic>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/classic/members/interface_on_emulator.hpp"
#include "tests/support/subprocess.hpp"

namespace {

// Guards the list of received lines; keep() and receivedAny() each hold it only for their own
// duration.
std::mutex receivedMutex;
std::vector<std::string> received;
std::atomic<int> otherLines{0};

void keep(const std::string& line) {
    const std::lock_guard lock(receivedMutex);
    received.push_back(line);
}

void other(const std::string&) { ++otherLines; }

bool receivedAny(const std::string& text) {
    const std::lock_guard lock(receivedMutex);
    for (const auto& line : received)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Runs one disabled test by name in a fresh process and a temporary directory of its own. The
// log's destination is settled once per process, so these cases cannot share the parent's.
testsupport::ProcessResult runChild(const char* name) {
    testsupport::TempDir dir;
    return testsupport::runChildTest(name, testsupport::ProcessOptions().in(dir.path()));
}

// The DISABLED_ prefix keeps googletest from running this body in the ordinary pass, where an
// earlier test may already have settled the log. The LogCallback test below starts it in a child.
TEST(LogCallbackChild, DISABLED_FirstOfTwoReceivesEveryLine) {
    classic_interface::setLogCallback(keep);
    classic_interface::setLogCallback(other);
    {
        // The inner scope destroys the object before the checks, so lines logged by its
        // destruction are covered as well.
        classic_interface object("first");
        EXPECT_EQ(object.Get_CheckType(), 0);
    }
    EXPECT_TRUE(receivedAny("classic_interface()"));
    EXPECT_TRUE(receivedAny("Get_CheckType() -> `0`"));
    EXPECT_EQ(otherLines.load(), 0);
}

TEST(LogCallback, TheFirstReceiverGetsEveryLineAndTheSecondNone) {
    const auto r = runChild("LogCallbackChild.DISABLED_FirstOfTwoReceivesEveryLine");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(LogCallbackChild, DISABLED_NullFirstLeavesTheLinesToTheLogFile) {
    // A null receiver counts as the first store: it uses up the single chance, and the receiver
    // given next is not called.
    classic_interface::setLogCallback(nullptr);
    classic_interface::setLogCallback(other);
    classic_interface object("nullfirst");
    (void)object.Get_CheckType();
    EXPECT_EQ(otherLines.load(), 0);
}

TEST(LogCallback, ANullFirstReceiverBlocksEveryLaterOne) {
    const auto log = testsupport::runChildTestLogging("LogCallbackChild.DISABLED_NullFirstLeavesTheLinesToTheLogFile");
    EXPECT_TRUE(log.process.childTestPassed()) << log.process.describe();
    // The child can only show that the receiver heard nothing. The getter's line in the log text
    // shows that the lines were written to the file and not lost.
    EXPECT_NE(log.text.find("Get_CheckType() -> `0`"), std::string::npos) << log.text;
}

TEST(LogCallbackChild, DISABLED_AReceiverAfterTheFirstInterfaceHearsNothing) {
    { classic_interface early("early"); }
    // The object above has already opened the log, so this receiver comes too late even though no
    // other was given before it.
    classic_interface::setLogCallback(other);
    classic_interface late("late");
    (void)late.Get_CheckType();
    EXPECT_EQ(otherLines.load(), 0);
}

TEST(LogCallback, AReceiverStoredAfterTheFirstInterfaceIsKeptButNeverCalled) {
    const auto log = testsupport::runChildTestLogging("LogCallbackChild.DISABLED_AReceiverAfterTheFirstInterfaceHearsNothing");
    EXPECT_TRUE(log.process.childTestPassed()) << log.process.describe();
    EXPECT_NE(log.text.find("Get_CheckType() -> `0`"), std::string::npos) << log.text;
}

// Sixteen receivers, one per thread, each counting its own lines.
constexpr int kRacers = 16;
std::array<std::atomic<int>, kRacers> racerLines{};
// Each N makes a separate plain function with its own counter, so a receiver can be told apart
// without a capture.
template <int N>
void racer(const std::string&) {
    ++racerLines[N];
}
// Expands the sequence 0 to 15 into the table racer<0>, racer<1> and so on up to racer<15>, so
// that a thread can pick its receiver by a run-time index.
template <int... N>
constexpr std::array<void (*)(const std::string&), kRacers> racers(std::integer_sequence<int, N...>) {
    return {racer<N>...};
}

TEST(LogCallbackChild, DISABLED_SixteenThreadsRaceTheFirstStore) {
    const auto receivers = racers(std::make_integer_sequence<int, kRacers>());
    // Holds the threads until all sixteen have arrived, so that the stores really compete instead
    // of following the order in which the threads were started.
    std::latch start(kRacers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRacers; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            classic_interface::setLogCallback(receivers[static_cast<std::size_t>(i)]);
        });
    // Every store must be over before the object below logs its first line, and the table the
    // threads refer to must outlive them.
    for (auto& thread : threads) thread.join();
    classic_interface object("race");
    (void)object.Get_CheckType();
    int called = 0;
    // Each comparison adds 1 for a receiver that got a line. The sum must be exactly 1: zero would
    // mean that no store took effect, two that lines were split between receivers. Which thread
    // wins is left open.
    for (const auto& lines : racerLines) called += lines.load() > 0;
    EXPECT_EQ(called, 1);
}

TEST(LogCallback, SixteenThreadsRacingTheFirstStoreStoreOneReceiver) {
    const auto r = runChild("LogCallbackChild.DISABLED_SixteenThreadsRaceTheFirstStore");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

// A receiver that reads a property of the interface whose line it was given.
const classic_interface* watched = nullptr;
std::atomic<int> nestedReads{0};
// Keeps the line first, and keep() has released its mutex by the time the getter is called, so a
// nested line could be kept without a deadlock. The text test also stops endless recursion, since
// a line about Get_BaudRate does not match it.
void readsBack(const std::string& line) {
    keep(line);
    if (watched != nullptr && line.find("Get_CheckType()") != std::string::npos) {
        EXPECT_EQ(watched->Get_BaudRate(), 1);
        ++nestedReads;
    }
}

TEST(LogCallbackChild, DISABLED_AReceiverThatCallsAGetterReturns) {
    classic_interface::setLogCallback(readsBack);
    classic_interface object("nested");
    // Set only once the constructor has finished, so that its lines do not lead to a call on a
    // half-built object.
    watched = &object;
    EXPECT_EQ(object.Get_CheckType(), 0);
    // Cleared while the object still exists, so that lines from its destruction read nothing back.
    watched = nullptr;
    // The single getter call gives two lines that contain its name, the second with the result,
    // and each leads to one nested read.
    EXPECT_EQ(nestedReads.load(), 2);
    EXPECT_TRUE(receivedAny("Get_CheckType() -> `0`"));
    EXPECT_FALSE(receivedAny("Get_BaudRate"));
}

TEST(LogCallback, AReceiverThatCallsBackIntoTheLibraryReturnsAndItsOwnLinesAreDropped) {
    const auto r = runChild("LogCallbackChild.DISABLED_AReceiverThatCallsAGetterReturns");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(LogCallbackChild, DISABLED_TheThreeMembersTraceNothing) {
    classic_interface::setLogCallback(keep);
    classic_interface object("quiet");
    object.setPropertyChangedCallback([](const std::string&) {});
    object.setPropertyTouchedCallback([](const std::string&) {});
    object.setPropertyChangedCallback({});
    classic_interface::setLogCallback(other);
    // Shows that the receiver does get lines, without which the absence checked next would prove
    // nothing.
    EXPECT_TRUE(receivedAny("classic_interface()"));
    EXPECT_FALSE(receivedAny("Callback"));
}

TEST(CallbackMembers, TheThreeWriteNoTraceLine) {
    const auto r = runChild("LogCallbackChild.DISABLED_TheThreeMembersTraceNothing");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

// The names in the order the callbacks brought them, repeats included.
struct Heard {
    std::vector<std::string> changed, touched;
};

// Replaces both callbacks of the object. They hold heard by reference, so it must stay alive for
// as long as they can be called.
void listen(classic_interface& object, Heard& heard) {
    object.setPropertyChangedCallback([&](const std::string& name) { heard.changed.push_back(name); });
    object.setPropertyTouchedCallback([&](const std::string& name) { heard.touched.push_back(name); });
}

using Names = std::vector<std::string>;

TEST(PropertyCallbacks, ABeepTouchesInItsOrderAndASecondChangesNothing) {
    orvanta::test::InterfaceOnEmulator rig;
    Heard first;
    listen(rig.object(), first);
    ASSERT_EQ(rig.object().Beep(), 0);
    // ResultCode is touched twice in one operation, yet it is not among the changed names, because
    // its value stays the same.
    EXPECT_EQ(first.touched, (Names{"ResultCode", "OperatorNumber", "ResultCode", "ResultCodeDescription"}));
    EXPECT_EQ(first.changed.back(), "ResultCodeDescription");
    for (const auto& name : first.changed) EXPECT_NE(name, "ResultCode");

    Heard second;
    // Takes the callbacks away from the first list, which therefore keeps the first run alone and
    // can be compared with the second.
    listen(rig.object(), second);
    ASSERT_EQ(rig.object().Beep(), 0);
    EXPECT_EQ(second.touched, first.touched);
    // The same operation stores the same values again: each store is still a touch, but none is a
    // change.
    EXPECT_TRUE(second.changed.empty());
}

TEST(PropertyCallbacks, AnEmptyFunctionRemovesEachCallback) {
    orvanta::test::InterfaceOnEmulator rig;
    Heard heard;
    listen(rig.object(), heard);
    rig.object().setPropertyChangedCallback({});
    // The other spelling of an empty function; both must remove the callback instead of leaving an
    // empty one to be called.
    rig.object().setPropertyTouchedCallback(std::function<void(const std::string&)>());
    ASSERT_EQ(rig.object().Beep(), 0);
    // A direct setter is tried besides the operation, since both ways of storing a property would
    // otherwise notify.
    rig.object().Set_Department(3);
    EXPECT_TRUE(heard.changed.empty());
    EXPECT_TRUE(heard.touched.empty());
}

TEST(PropertyCallbacks, ASetterOfTheValueHeldTouchesAndChangesNothing) {
    classic_interface object("department");
    Heard heard;
    listen(object, heard);
    // Writes back the value just read, which still counts as a touch.
    object.Set_Department(object.Get_Department());
    object.Set_Department(4);
    EXPECT_EQ(heard.touched, (Names{"Department", "Department"}));
    EXPECT_TRUE(heard.changed.empty());
}

// A callback that throws leaves the setter; the value is stored all the same.
TEST(PropertyCallbacks, AThrowingTouchedCallbackLeavesTheSetter) {
    classic_interface object("throwing");
    object.setPropertyTouchedCallback([](const std::string&) { throw std::runtime_error("no"); });
    // The exception passes through the setter to its caller and is not swallowed by the library.
    EXPECT_THROW(object.Set_Department(5), std::runtime_error);
    // Taken off before the value is read, so that nothing later in the test can throw from it.
    object.setPropertyTouchedCallback({});
    EXPECT_EQ(object.Get_Department(), 5);
}

}  // namespace
