// The clock tests compare local dates and times: every test here runs in one fixed zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class PinnedZone : public testing::Environment {
public:
    void SetUp() override {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
    }
};

const testing::Environment* const zone = testing::AddGlobalTestEnvironment(new PinnedZone);

}  // namespace
