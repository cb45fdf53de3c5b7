/*
 * Turns the filled results into JSON objects with a fixed set of members. Optional values that no
 * command supplied are written as null instead of being left out, so a reader finds the same names
 * every time.
 */
#include "dapi/results.hpp"

namespace orvanta::dapi {

namespace {
template <class T>
boost::json::value orNull(const std::optional<T>& value) {
    // Tests whether a value is present, not what it is: a stored zero is written as 0, not null.
    if (!value) return nullptr;
    return boost::json::value(*value);
}
}  // namespace

boost::json::object toJson(const check_result& result) {
    return {{"number", result.number},     {"fp", result.fp},
            {"datetime", result.datetime}, {"tlv", orNull(result.tlv)},
            {"rounding", orNull(result.rounding)}, {"change", orNull(result.change)}};
}

// The day number has no null form: if nothing fills it, its initial value is written.
boost::json::object toJson(const day_result& result) {
    return {{"number", result.number},         {"fp", result.fp},
            {"datetime", result.datetime},     {"tlv", orNull(result.tlv)},
            {"day_number", result.day_number}};
}

boost::json::object toJson(const status_result& result) {
    return {{"fs_status", orNull(result.fs_status)},
            {"fs_end_of_life", orNull(result.fs_end_of_life)},
            {"fs_version", orNull(result.fs_version)},
            {"fs_ofd_exchange_status", orNull(result.fs_ofd_exchange_status)},
            {"fs_km_exchange_status", orNull(result.fs_km_exchange_status)}};
}

}  // namespace orvanta::dapi
