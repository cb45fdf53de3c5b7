#pragma once
// The reading rules of declarative documents: typed readers over Boost.JSON values. A value of
// the wrong kind, a JSON null in place of a value, and a required member that is missing fail
// with `reading_error`, whose text is the rule's message alone, so that the document's error
// description reads "value is not a string" and not a library location. Members no rule names
// are never looked at; member names are compared exactly.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace orvanta::dapi {

class reading_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each takes exactly its kind: a string; a signed 64-bit integer (an unsigned one below 2^63,
// a double without fraction inside the range); a double (integers converted); true or false;
// an array of strings; an array; an object.
std::string readString(const boost::json::value& value);
std::int64_t readInteger(const boost::json::value& value);
double readNumber(const boost::json::value& value);
bool readBool(const boost::json::value& value);
std::vector<std::string> readStrings(const boost::json::value& value);
const boost::json::array& readArray(const boost::json::value& value);
const boost::json::object& readObject(const boost::json::value& value);

// The member itself: missing fails with "out of range".
const boost::json::value& requiredMember(const boost::json::object& object, std::string_view name);

template <auto Read>
auto required(const boost::json::object& object, std::string_view name) {
    return Read(requiredMember(object, name));
}

template <auto Read>
auto optional(const boost::json::object& object, std::string_view name)
    -> std::optional<std::decay_t<decltype(Read(std::declval<const boost::json::value&>()))>> {
    if (const auto* member = object.if_contains(name)) return Read(*member);
    return std::nullopt;
}

// Members a document carries but no builder sends: read by their rule and then forgotten.
enum class json_kind { string, integer, number, boolean, strings, object };

struct member_rule {
    std::string_view name;
    json_kind kind;
    bool isRequired = false;
    // The members of an object, in reading order.
    std::span<const member_rule> members{};
};

// Reads `value` by the rule's kind (an object member by member, in the rule's order).
void validate(const boost::json::value& value, const member_rule& rule);
// Reads the rule's member of `object`, when it is present or required.
void validateMember(const boost::json::object& object, const member_rule& rule);
// Reads every rule's member of `object`, in order.
void validateMembers(const boost::json::object& object, std::span<const member_rule> rules);

}  // namespace orvanta::dapi
