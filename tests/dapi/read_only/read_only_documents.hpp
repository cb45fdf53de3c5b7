#pragma once
// Registration and correction documents for the tests: complete ones to start from and a way
// to change their members.
#include <initializer_list>
#include <string>
#include <string_view>

#include <boost/json.hpp>

namespace orvanta::dapi::test {

inline constexpr const char* kRegistrationPath = "/api/v2.0/service/registration";
inline constexpr const char* kCorrectionPath = "/api/v2.0/operation/correction";

// Every required member and nothing else.
boost::json::object completeRegistration();
boost::json::object completeCorrection();

// `document` with the members of the JSON object `changes` set and those named in `dropped`
// taken out.
std::string changed(boost::json::object document, std::string_view changes,
                    std::initializer_list<std::string_view> dropped = {});

}  // namespace orvanta::dapi::test
