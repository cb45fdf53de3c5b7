// The four irregular members run no operation: each traces its call, lets the not-supported
// failure out to its caller and leaves the result of the operation before it alone.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/support/interface_access.hpp"
#include "tests/support/log_lines.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace {

// Calls four members directly on an unconnected object and checks three things after each: the
// exception, the untouched result properties and the lines logged. The initialiser here starts
// catching log lines while static objects are set up, ahead of the test that reads them.
static const bool caught = testsupport::LogLines::catchAll();

struct Irregular {
    const char* name;
    std::function<void(classic_interface&)> call;
    const char* entry;
};

// The entry is the first line expected in the log, with arguments in backticks; the closing line
// has the bare name.
const Irregular kIrregular[] = {
    {"MethodSupported", [](classic_interface& c) { (void)c.MethodSupported(); }, "MethodSupported()"},
    {"PropertySupported", [](classic_interface& c) { (void)c.PropertySupported(); }, "PropertySupported()"},
    {"SetFieldMaxValue", [](classic_interface& c) { c.SetFieldMaxValue(5); }, "SetFieldMaxValue(`5`)"},
    {"SetFieldMinValue", [](classic_interface& c) { c.SetFieldMinValue(-7); }, "SetFieldMinValue(`-7`)"},
};

TEST(IrregularMembers, ThrowMinus12AndLeaveThePreviousResult) {
    classic_interface object("irregular");
    auto& impl = testsupport::implOf(object);
    for (const auto& irregular : kIrregular) {
        SCOPED_TRACE(irregular.name);
        // Neither value can come from a call failing with -12, so any store by the member would
        // show.
        impl.ResultCode.set(115);
        impl.ResultCodeDescription.set("the previous operation's text");
        testsupport::LogLines::clear();
        try {
            irregular.call(object);
            // A call that returns is recorded as a failure, but the checks after it still run.
            ADD_FAILURE() << "returned";
        } catch (const orvanta::BadCommandResultException& failure) {
            EXPECT_EQ(failure.code(), -12);
            EXPECT_STREQ(failure.what(), orvanta::errorText(-12, orvanta::currentLanguage()));
        }
        EXPECT_EQ(impl.ResultCode.get(), 115);
        EXPECT_EQ(impl.ResultCodeDescription.get(), "the previous operation's text");
        std::vector<std::string> lines;
        for (const auto& line : testsupport::LogLines::lines()) {
            if (line.logger != "ci_irregular") continue;
            EXPECT_EQ(line.level, 'T') << line.message;
            lines.push_back(line.message);
        }
        // Exactly two lines are allowed, both at trace level: the failure text is not logged here,
        // as it goes to the caller in the exception.
        EXPECT_EQ(lines, (std::vector<std::string>{irregular.entry, std::string(irregular.name) + "() fail"}));
    }
}

}  // namespace
