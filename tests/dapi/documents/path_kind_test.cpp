// Which kind a path names: the kind's text must stand in full at offset ten.
#include <gtest/gtest.h>

#include "dapi/document_kinds.hpp"
#include "tests/support/case_name.hpp"

namespace orvanta::dapi {
namespace {

// A path and the kind number expected for it; 6 is what a path that matches no kind gives.
struct PathRow {
    const char* path;
    std::uint32_t kind;
};

// gtest finds this by argument-dependent lookup and shows the path in failure messages instead of
// the raw bytes of the row.
void PrintTo(const PathRow& row, std::ostream* out) { *out << '"' << row.path << '"'; }

class PathKind : public testing::TestWithParam<PathRow> {};

TEST_P(PathKind, IsReadFromOffsetTen) { EXPECT_EQ(dapiPathKind(GetParam().path), GetParam().kind); }

// "/api/v2.0/" and "service/a/" are both ten characters long, so the kind's text starts right
// after them. Text after a match is ignored, which is why "operation/checkout" still gives 4. One
// character too many in front, a cut-off kind or a capital letter gives 6, and so do paths that
// end at or before offset ten. gtest requires the generated names to be unique and not empty, even
// for the empty path.
INSTANTIATE_TEST_SUITE_P(Paths, PathKind,
                         testing::Values(PathRow{"/api/v2.0/service/status", 0},
                                         PathRow{"xxxxxxxxxxservice/status", 0},
                                         PathRow{"xxxxxxxxxxservice/status/and/more", 0},
                                         PathRow{"xxxxxxxxxxservice/registration", 1},
                                         PathRow{"xxxxxxxxxxservice/day/open", 2},
                                         PathRow{"xxxxxxxxxxservice/day/close", 3},
                                         PathRow{"xxxxxxxxxxoperation/check", 4},
                                         PathRow{"xxxxxxxxxxoperation/checkout", 4},
                                         PathRow{"xxxxxxxxxxoperation/correction", 5},
                                         // the prefix is never looked at, only its length
                                         PathRow{"service/a/service/status", 0},
                                         PathRow{"service/status", 6},
                                         PathRow{"/v2/service/status", 6},
                                         PathRow{"xxxxxxxxxxxservice/status", 6},
                                         PathRow{"xxxxxxxxxxservice/stat", 6},
                                         PathRow{"xxxxxxxxxxService/status", 6},
                                         PathRow{"xxxxxxxxxx", 6},
                                         PathRow{"xxxxx", 6},
                                         PathRow{"", 6}),
                         [](const auto& info) { return testsupport::caseName(info.param.path); });

}  // namespace
}  // namespace orvanta::dapi
