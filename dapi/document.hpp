#pragma once
// One declarative document: its kind, its parsed input, its command list and the record the
// caller finally reads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/system/error_code.hpp>

#include "dapi/api_context.hpp"
#include "dapi/doc_command.hpp"

namespace orvanta::dapi {

enum class document_status : std::uint32_t { queued = 0, processing = 1, done = 2, error = 3 };

struct document_error {
    std::int64_t code = 0;
    std::string description;
};

struct document_record {
    document_status status = document_status::queued;
    std::optional<document_error> error;
    std::string created;
    std::string modified;
    std::optional<boost::json::object> input;  // never set
    std::optional<boost::json::object> result;
};

namespace document_state {
inline constexpr std::uint32_t opened = 0;
inline constexpr std::uint32_t built = 1;
inline constexpr std::uint32_t failed = 3;
inline constexpr std::uint32_t finished = 4;
}  // namespace document_state

struct document {
    explicit document(api_context* owner);

    api_context* context;
    std::uint32_t state = document_state::opened;
    std::uint32_t kind;
    boost::system::error_code parseError;
    boost::json::value input;
    document_record record;
    std::vector<std::unique_ptr<basic_doc_command>> commands;

    // The password every command of this document carries.
    std::uint32_t password() const noexcept { return static_cast<std::uint32_t>(context->config.admin_password); }
};

// {"code": .., "description": ..}, compact.
std::string errorJson(std::int64_t code, const std::string& description);

// The record in its member order: status by name, the error JSON or null, the two times,
// input (null) and the result object or null.
std::string recordJson(const document_record& record);

// The current time as the record writes it: YYYY-MM-DDTHH:MM:SS in UTC.
std::string currentTimeText();

}  // namespace orvanta::dapi
