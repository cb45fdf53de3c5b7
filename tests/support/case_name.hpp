#pragma once
// Names the cases of a parameterised suite after the words of a row, so that the test list
// reads "Hosts/OfdUri.IsBuiltFromTheParts/ofd_example_ru" rather than an index, and GoogleTest
// never falls back to a parameter's raw bytes.
//
//     INSTANTIATE_TEST_SUITE_P(Hosts, OfdUri, ::testing::Values(...),
//                              [](const auto& info) { return testsupport::caseName(info.param.host); });
#include <string>
#include <string_view>

namespace testsupport {

// The ASCII letters and digits of `text`, each run of anything else one "_", none at either
// end; a minus sign that starts a number is "minus", a byte above 0x7F its two hexadecimal
// digits ("{\"total_cash\": -0.005}" gives "total_cash_minus0_005"); "empty" when nothing is
// left.
std::string caseName(std::string_view text);

}  // namespace testsupport
