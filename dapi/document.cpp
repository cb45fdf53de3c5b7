/*
 * Sets up a new document and turns its record into the JSON the caller reads. A document starts
 * with an unknown kind and two equal times; recordJson() later writes whatever status, error and
 * result the record holds by then.
 */
#include "dapi/document.hpp"

#include <array>
#include <chrono>

#include <boost/json/serialize.hpp>

#include "dapi/document_kinds.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta::dapi {

namespace {
// Indexed by document_status, so the order must follow its values: 2 gives "done". A value past 3
// makes at() throw std::out_of_range.
constexpr std::array<const char*, 4> kStatusNames{"queued", "processing", "done", "error"};

boost::json::object errorObject(const document_error& error) {
    return {{"code", error.code}, {"description", error.description}};
}
}  // namespace

document::document(api_context* owner) : context(owner), kind(kUnknownKind) {
    record.created = currentTimeText();
    // Copied rather than read again, so the two times cannot differ by a second in a fresh record.
    record.modified = record.created;
}

std::string errorJson(std::int64_t code, const std::string& description) {
    return boost::json::serialize(errorObject({code, description}));
}

std::string recordJson(const document_record& record) {
    // Boost.JSON objects keep insertion order, so the order of these assignments is the order of
    // the written members.
    boost::json::object json;
    json["status"] = kStatusNames.at(static_cast<std::size_t>(record.status));
    json["error"] = record.error ? boost::json::value(errorObject(*record.error)) : boost::json::value(nullptr);
    json["created"] = record.created;
    json["modified"] = record.modified;
    json["input"] = record.input ? boost::json::value(*record.input) : boost::json::value(nullptr);
    json["result"] = record.result ? boost::json::value(*record.result) : boost::json::value(nullptr);
    return boost::json::serialize(json);
}

std::string currentTimeText() {
    // The system clock in 100-nanosecond units since 1970, cut to whole seconds.
    using ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto now = std::chrono::duration_cast<ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Integer division drops the fraction: 19,999,999 ticks give second 1, not 2.
    return isoTimeText(static_cast<std::time_t>(now / 10'000'000));
}

}  // namespace orvanta::dapi
