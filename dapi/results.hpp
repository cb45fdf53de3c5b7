#pragma once
// The result objects a finished document returns, and their JSON. An absent optional member
// is written as JSON null.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

namespace orvanta::dapi {

struct check_result {
    std::int64_t number = 0;
    std::string fp;
    std::string datetime;
    std::optional<std::string> tlv;
    std::optional<std::int64_t> rounding;
    std::optional<double> change;
};

struct day_result {
    std::int64_t number = 0;
    std::string fp;
    std::string datetime;
    std::optional<std::string> tlv;
    std::int64_t day_number = 0;
};

// The five parts of the status document, each as its JSON object once a command filled it.
struct status_result {
    std::optional<boost::json::object> fs_status;
    std::optional<boost::json::object> fs_end_of_life;
    std::optional<boost::json::object> fs_version;
    std::optional<boost::json::object> fs_ofd_exchange_status;
    std::optional<boost::json::object> fs_km_exchange_status;
};

boost::json::object toJson(const check_result& result);
boost::json::object toJson(const day_result& result);
boost::json::object toJson(const status_result& result);

}  // namespace orvanta::dapi
