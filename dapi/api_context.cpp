/*
 * Serves the config JSON to two ends: readConfig takes the numbers a context runs on,
 * configLogText makes the text for the log. Both parse through configObject, so they agree on what
 * counts as a config; a bad one ends in defaults or a placeholder, not in an error.
 */
#include "dapi/api_context.hpp"

#include <array>
#include <string_view>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "tools/log/logger.hpp"

namespace orvanta::dapi {

namespace {

constexpr std::array<std::string_view, 2> kSecretMembers{"admin_password", "user_password"};

// The parsed config when it is an object; parsing with the library's defaults (depth 32, no
// comments, no trailing commas).
std::optional<boost::json::object> configObject(const char* config) {
    if (config == nullptr) return std::nullopt;
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(config, error);
    if (error || !value.is_object()) return std::nullopt;
    return std::move(value.as_object());
}

// The member must be a JSON integer: 18.0 or "18" leaves the field as it was. The cast through
// uint32_t wraps, so 4294967298 gives 2, and -1 gives 4294967295 in an unsigned field.
void takeLow32(const boost::json::object& object, std::string_view key, auto& field) {
    const auto* member = object.if_contains(key);
    if (member != nullptr && member->is_int64()) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(static_cast<std::uint32_t>(member->get_int64()));
    }
}

}  // namespace

api_config readConfig(const char* config) {
    api_config result;
    if (auto object = configObject(config)) {
        takeLow32(*object, "admin_password", result.admin_password);
        takeLow32(*object, "user_password", result.user_password);
        takeLow32(*object, "fs_table", result.fs_table);
        takeLow32(*object, "largest_command", result.largest_command);
    }
    return result;
}

std::string configLogText(const char* config) {
    if (config == nullptr) return "NULL";
    auto object = configObject(config);
    if (!object) return fmt::format("<{} bytes, not a JSON object>", std::string_view(config).size());
    // Masked whatever the value's type: a password given as a string is ignored by readConfig but
    // would still be printed here.
    for (std::string_view key : kSecretMembers) {
        if (auto* member = object->if_contains(key)) *member = "**";
    }
    return boost::json::serialize(*object);
}

api_context::api_context(const api_config& settings)
    : config(settings), logger(ventrix::getLogger(fmt::format("dapi_fr_context_{}", fmt::ptr(this)))) {}

}  // namespace orvanta::dapi
