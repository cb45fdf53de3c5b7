// The exported object: one owning pointer, made and destroyed with the instance's info lines
// under its logger's name.
#include <memory>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/support/log_lines.hpp"

namespace {

// Its initialiser runs before the tests do, so the lines the objects log are caught from the first
// one on.
static const bool caught = testsupport::LogLines::catchAll();

// The object is one pointer wide. A further data member or a virtual function would change its
// size and break this.
static_assert(sizeof(classic_interface) == sizeof(void*));
static_assert(!std::is_copy_constructible_v<classic_interface> && !std::is_copy_assignable_v<classic_interface>);
static_assert(!std::is_move_constructible_v<classic_interface> && !std::is_move_assignable_v<classic_interface>);
static_assert(!std::is_polymorphic_v<classic_interface>);
static_assert(std::is_default_constructible_v<classic_interface> &&
              std::is_constructible_v<classic_interface, const std::string&>);

// Gives the logger names of the info lines with exactly this text, in the order they were logged,
// for construction and destruction alike.
std::vector<std::string> construction(const std::string& message) {
    std::vector<std::string> loggers;
    for (const auto& line : testsupport::LogLines::lines())
        if (line.level == 'I' && line.message == message) loggers.push_back(line.logger);
    return loggers;
}

TEST(InterfaceObject, NamedAndUnnamedObjectsLogTheirLifeUnderTheirNames) {
    {
        classic_interface named("pos1");
        auto unnamed = std::make_unique<classic_interface>();
        auto other = std::make_unique<classic_interface>();
    }
    const auto made = construction("classic_interface()");
    // Lines from another test would upset this count, so each test has to see only its own.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0], "ci_pos1");
    EXPECT_TRUE(std::regex_match(made[1], std::regex("ci_0x[0-9a-f]+"))) << made[1];
    EXPECT_TRUE(std::regex_match(made[2], std::regex("ci_0x[0-9a-f]+"))) << made[2];
    EXPECT_NE(made[1], made[2]);
    // Destroyed newest first.
    EXPECT_EQ(construction("~classic_interface()"), (std::vector<std::string>{made[2], made[1], made[0]}));
}

TEST(InterfaceObject, AnyBytesMakeAName) {
    { classic_interface empty(""); }
    { classic_interface spaced("front desk"); }
    // The name follows the prefix unchanged. An empty name leaves the bare prefix and does not
    // fall back to the ci_0x form of an unnamed object.
    EXPECT_EQ(construction("classic_interface()"), (std::vector<std::string>{"ci_", "ci_front desk"}));
}

}  // namespace
