// How a trace scope ends: done, done with a result, failed, or silent on failure when the
// failure line is suppressed; judged by the exceptions thrown inside the call only.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "classic/method_trace.hpp"
#include "tests/classic/trace/trace_lines.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

using Lines = std::vector<std::string>;

class Scope : public ::testing::Test {
protected:
    void SetUp() override { testsupport::LogLines::clear(); }
    Lines lines() const { return linesOf("ci_scope"); }

    classic_interface::Impl impl{"scope"};
};

TEST_F(Scope, EndsOkWithoutAResult) {
    { MethodTrace trace(impl.logger, "MethodX", false, kMemberTraceLevel); }
    EXPECT_EQ(lines(), (Lines{"T MethodX()", "T MethodX() ok"}));
}

TEST_F(Scope, EndsWithTheResultHandedIn) {
    {
        MethodTrace trace(impl.logger, "Get_X", false, kMemberTraceLevel);
        trace.setResult("`{}`");
    }
    EXPECT_EQ(lines(), (Lines{"T Get_X()", "T Get_X() -> `{}`"}));
}

TEST_F(Scope, EndsFailedWhileAnExceptionLeaves) {
    EXPECT_THROW(
        {
            MethodTrace trace(impl.logger, "Set_X", false, kMemberTraceLevel, 20);
            trace.setResult("`never shown`");
            throw std::runtime_error("down");
        },
        std::runtime_error);
    EXPECT_EQ(lines(), (Lines{"T Set_X(`20`)", "T Set_X() fail"}));
}

TEST_F(Scope, WritesNothingOnFailureWhenTheFailureLineIsSuppressed) {
    EXPECT_THROW(
        {
            MethodTrace trace(impl.logger, "Beep", true, kMemberTraceLevel);
            throw 7;
        },
        int);
    EXPECT_EQ(lines(), (Lines{"T Beep()"}));
}

TEST_F(Scope, WritesAtItsOwnLevel) {
    impl.logger->set_level(spdlog::level::debug);
    { MethodTrace trace(impl.logger, "Traced", false, kMemberTraceLevel); }
    { MethodTrace trace(impl.logger, "Debugged", false, spdlog::level::debug); }
    EXPECT_EQ(lines(), (Lines{"D Debugged()", "D Debugged() ok"}));
}

// A member called from a destructor while another exception unwinds the stack ends as it
// would anywhere else: that exception is not its failure.
TEST_F(Scope, ClosedInADestructorDuringUnwindingWritesItsNormalLine) {
    struct CallsInItsDestructor {
        classic_interface::Impl& impl;
        ~CallsInItsDestructor() {
            {
                MethodTrace trace(impl.logger, "Get_X", false, kMemberTraceLevel);
                trace.setResult("`1`");
            }
            { OperationTrace trace(impl, "Beep"); }
        }
    };
    try {
        CallsInItsDestructor calls{impl};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(lines(), (Lines{"T Get_X()", "T Get_X() -> `1`", "T Beep()", "T Beep() ok"}));
}

// The same, but failing inside the destructor: the failure is its own and shows.
TEST_F(Scope, FailingInADestructorDuringUnwindingWritesItsFailLine) {
    struct FailsInItsDestructor {
        classic_interface::Impl& impl;
        ~FailsInItsDestructor() {
            try {
                MethodTrace trace(impl.logger, "Set_X", false, kMemberTraceLevel);
                throw 1;
            } catch (int) {
            }
        }
    };
    try {
        FailsInItsDestructor fails{impl};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(lines(), (Lines{"T Set_X()", "T Set_X() fail"}));
}

}  // namespace
}  // namespace orvanta::test
