// The implementation's notificator with real records: the application's callbacks, touched
// tracking across operations, callbacks that change the callbacks or write while they run,
// and the scoped override.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "classic/impl/property_override.hpp"
#include "tests/support/subprocess.hpp"

namespace {

using Impl = classic_interface::Impl;

// Every changed and touched name, in one list, in the order they came.
struct Recorder {
    // Both callbacks hold this object's address, so a Recorder must stay where it is and live as
    // long as writes are made. Creating one replaces the callbacks set before.
    explicit Recorder(Impl& impl) {
        impl.setPropertyChangedCallback([this](const std::string& name) { events.push_back("changed " + name); });
        impl.setPropertyTouchedCallback([this](const std::string& name) { events.push_back("touched " + name); });
    }
    std::vector<std::string> events;
};

TEST(Notificator, ApplicationWritesTouchAndDriverWritesAlsoReportChanges) {
    auto impl = std::make_unique<Impl>();
    Recorder record(*impl);
    // A setter of the interface reports a touch alone, even though the value goes from 0 to 4. The
    // first set of -12 differs from the stored 0 and reports a change before its touch; the second
    // is equal and reports only the touch.
    impl->Set_Department(4);
    impl->ResultCode.set(-12);
    impl->ResultCode.set(-12);
    EXPECT_EQ(record.events, (std::vector<std::string>{"touched Department", "changed ResultCode", "touched ResultCode",
                                                       "touched ResultCode"}));
}

TEST(Notificator, WithTrackingOffEveryReadGivesTheStoredValue) {
    auto impl = std::make_unique<Impl>();
    impl->ResultCodeDescription.set("No errors");
    // Ends an operation, which empties the set of touched names. With tracking off the reads do
    // not consult that set, so the stored text still comes back.
    impl->endMethodCall();
    EXPECT_EQ(impl->Get_ResultCodeDescription(), "No errors");
    EXPECT_TRUE(impl->touchedNames.empty());
}

TEST(Notificator, WithTrackingOnOnlyWhatWasWrittenSinceTheLastOperationCounts) {
    auto impl = std::make_unique<Impl>();
    impl->Set_Department(4);
    // The 4 written above stays in the record, but its name was not kept while tracking was off,
    // so reads fall back to the default.
    impl->useDefaultPropertyIfNotSetByUser = true;
    EXPECT_EQ(impl->Get_Department(), 0) << "written before tracking started";
    // Two writes of Department and one of ResultCodeDescription make three touches but only two
    // names in the set.
    impl->Set_Department(5);
    impl->Set_Department(5);
    impl->ResultCodeDescription.set("No errors");
    EXPECT_EQ(impl->Get_Department(), 5);
    EXPECT_EQ(impl->Get_ResultCodeDescription(), "No errors");
    EXPECT_EQ(impl->touchedNames.size(), 2u) << "a name is held once";

    impl->endMethodCall();  // after an operation everything reads as its default again
    EXPECT_EQ(impl->Get_Department(), 0);
    EXPECT_EQ(impl->Get_ResultCodeDescription(), "");
    // Ending the operation clears names, not values. The 5 is still stored, and it is what the
    // getter gives again once tracking is off.
    EXPECT_EQ(impl->Department.storedValue(), 5);
    EXPECT_EQ(impl->Get_TCPPort(), 7778) << "a default other than zero";

    impl->useDefaultPropertyIfNotSetByUser = false;  // switching leaves the set alone
    EXPECT_EQ(impl->Get_Department(), 5);
}

TEST(Notificator, AnEmptyFunctionRemovesTheCallbackButTrackingGoesOn) {
    auto impl = std::make_unique<Impl>();
    Recorder record(*impl);
    impl->useDefaultPropertyIfNotSetByUser = true;
    // An empty function and nullptr both leave no callback. The touched name is kept by the
    // notificator itself, so it appears in the set without one.
    impl->setPropertyTouchedCallback({});
    impl->setPropertyChangedCallback(nullptr);
    impl->ResultCode.set(3);
    EXPECT_TRUE(record.events.empty());
    EXPECT_TRUE(impl->touchedNames.contains("ResultCode"));
}

TEST(Notificator, AThrowingCallbackLeavesTheWriteWithTheValueStored) {
    auto impl = std::make_unique<Impl>();
    int touched = 0;
    impl->useDefaultPropertyIfNotSetByUser = true;
    // The steps of a driver write run in a fixed order: store the value, report the change, report
    // the touch, keep the name. An exception in one of them skips those after it, so here 7 is
    // stored but nothing is touched.
    impl->setPropertyChangedCallback([](const std::string&) { throw std::runtime_error("refused"); });
    impl->setPropertyTouchedCallback([&](const std::string&) { ++touched; });
    EXPECT_THROW(impl->ResultCode.set(7), std::runtime_error);
    EXPECT_EQ(impl->ResultCode.storedValue(), 7);
    EXPECT_EQ(touched, 0) << "the remaining notifications of that write do not run";
    EXPECT_FALSE(impl->touchedNames.contains("ResultCode"));

    // A setter of the interface reports no change, so the throwing change callback from above
    // stays out of this write and the touch callback is the first to throw.
    impl->setPropertyTouchedCallback([](const std::string&) { throw std::runtime_error("refused"); });
    EXPECT_THROW(impl->Set_Department(2), std::runtime_error);
    EXPECT_EQ(impl->Department.storedValue(), 2);
    // With tracking on and the name not kept, the getter would still give the default although 2
    // is stored.
    EXPECT_FALSE(impl->touchedNames.contains("Department")) << "the callback runs before the name is kept";
}

// Run under AddressSanitizer: the callback's own captures must outlive its removal.
TEST(Notificator, ACallbackMayRemoveItselfWhileItRuns) {
    auto impl = std::make_unique<Impl>();
    auto calls = std::make_shared<std::vector<std::string>>();
    // The captured text is 64 characters long, too long for the buffer inside a string object in
    // the usual libraries, so it lives on the heap, where a read after its release is noticed.
    impl->setPropertyTouchedCallback([implPtr = impl.get(), calls, text = std::string(64, 'x')](const std::string& name) {
        implPtr->setPropertyTouchedCallback({});
        calls->push_back(name + text.substr(0, 1));  // uses its captures after removing itself
    });
    impl->Set_Department(1);
    // The callback is gone by now, so this write adds nothing to the list.
    impl->Set_Department(2);
    EXPECT_EQ(*calls, (std::vector<std::string>{"Departmentx"}));
}

TEST(Notificator, ACallbackMayReplaceItselfAndTheNextWriteUsesTheNewOne) {
    auto impl = std::make_unique<Impl>();
    std::vector<std::string> calls;
    // The running callback still uses its own tag after it has been replaced, so it has to stay
    // alive until it returns. The replacement is not called for the write in progress.
    impl->setPropertyChangedCallback([&, implPtr = impl.get(), tag = std::string("first")](const std::string& name) {
        implPtr->setPropertyChangedCallback([&](const std::string& n) { calls.push_back("second " + n); });
        calls.push_back(tag + " " + name);
    });
    impl->ResultCode.set(1);
    // The value has to differ from the 1 before it, because an equal write would not reach the
    // change callback.
    impl->ResultCode.set(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first ResultCode", "second ResultCode"}));
}

TEST(Notificator, ACallbackMayWriteAnotherProperty) {
    auto impl = std::make_unique<Impl>();
    std::vector<std::string> touched;
    impl->setPropertyTouchedCallback([&, implPtr = impl.get()](const std::string& name) {
        touched.push_back(name);
        // This write reports a touch while the first report is still running, so the callback is
        // entered again. The test on the name stops it there. Department has ten letters, hence
        // the 10 read back below.
        if (name == "Department") implPtr->Set_Summ1(static_cast<long long>(name.size()));
    });
    impl->Set_Department(9);
    EXPECT_EQ(touched, (std::vector<std::string>{"Department", "Summ1"}));
    EXPECT_EQ(impl->Get_Summ1(), 10);
}

TEST(Override, GivesTheValueForTheScopeAndWritesTheKeptOneBack) {
    auto impl = std::make_unique<Impl>();
    impl->Set_StringQuantity(1);
    impl->Set_FeedLineCount(3);
    Recorder record(*impl);
    {
        // The guard gives the first record the value of the second, 3, and keeps the old 1.
        // Leaving the scope writes the 1 back as a driver write, so both steps report a change and
        // a touch.
        PropertyOverride guard(impl->StringQuantity, impl->FeedLineCount);
        EXPECT_EQ(impl->Get_StringQuantity(), 3);
    }
    EXPECT_EQ(impl->Get_StringQuantity(), 1);
    EXPECT_EQ(record.events, (std::vector<std::string>{"changed StringQuantity", "touched StringQuantity",
                                                       "changed StringQuantity", "touched StringQuantity"}));
}

TEST(Override, FromATemporaryRecordAndOverItself) {
    auto impl = std::make_unique<Impl>();
    Recorder record(*impl);
    {
        // The temporary record is gone at the end of this statement, so the guard must take its
        // value at once and not refer to it later.
        PropertyOverride guard(impl->Tax1, Property<std::int32_t>("unknown", nullptr, 8));
        EXPECT_EQ(impl->Get_Tax1(), 8);
    }
    EXPECT_EQ(impl->Get_Tax1(), 0);
    record.events.clear();
    { PropertyOverride guard(impl->Tax1, impl->Tax1); }
    // Assigning a record to itself reports nothing, so entering the scope is silent. The write
    // back finds an equal value and gives the touch alone.
    EXPECT_EQ(record.events, (std::vector<std::string>{"touched Tax1"})) << "only the write back, unchanged";
}

TEST(Override, ABodyThatThrowsStillGetsTheValueBack) {
    auto impl = std::make_unique<Impl>();
    impl->Set_BarcodeDataLength(5);
    EXPECT_THROW(
        {
            PropertyOverride guard(impl->BarcodeDataLength, Property<std::int32_t>("unknown", nullptr, 64));
            throw std::runtime_error("the print failed");
        },
        std::runtime_error);
    EXPECT_EQ(impl->Get_BarcodeDataLength(), 5);
}

// Runs in a child process that logs to a file of its own: the body throws, and so does the
// callback during the write back; the value comes back, nothing terminates, the log says why.
TEST(Override, DISABLED_ChildBodyAndRestoreCallbackThrow) {
    auto impl = std::make_unique<Impl>();
    impl->Set_Tax1(2);
    try {
        PropertyOverride guard(impl->Tax1, Property<std::int32_t>("unknown", nullptr, 4));
        // Installed after the guard is made, so only the write back meets the throwing callback.
        impl->setPropertyChangedCallback([](const std::string&) { throw std::runtime_error("callback refused"); });
        throw std::logic_error("the body failed");
    } catch (const std::logic_error& e) {
        // The write back happens while this exception is unwinding. A second one leaving the
        // destructor would end the process, so the callback's must be stopped inside the guard.
        EXPECT_STREQ(e.what(), "the body failed");
    }
    EXPECT_EQ(impl->Get_Tax1(), 2);
}

TEST(Override, ARestoreWhoseCallbackThrowsIsLoggedNotThrown) {
    auto child = testsupport::runChildTestLogging("Override.DISABLED_ChildBodyAndRestoreCallbackThrow");
    EXPECT_TRUE(child.process.childTestPassed()) << child.process.describe();
    // The message is matched with the record's name and the callback's text, so a change to its
    // wording in the guard has to be repeated here.
    EXPECT_NE(child.text.find("restoring Tax1 failed: callback refused"), std::string::npos) << child.text;
}

}  // namespace
