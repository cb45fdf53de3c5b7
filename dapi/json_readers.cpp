/*
 * Checks parsed JSON against the documents' rules and hands back typed values. The readers throw
 * reading_error at the first mismatch; validate() runs the same readers for members whose values
 * are not kept, so both ways give the same error texts. Nested objects are walked by validate()
 * and validateMembers() calling each other.
 */
#include "dapi/json_readers.hpp"

#include <boost/json/error.hpp>

namespace orvanta::dapi {

namespace {

[[noreturn]] void fail(boost::json::error error) { throw reading_error(make_error_code(error).message()); }

template <class Number>
Number readAs(const boost::json::value& value) {
    boost::system::error_code error;
    // The error code form reports a wrong kind, a value out of range or an inexact conversion
    // without throwing Boost's own exception. For an integer, 5.0 reads as 5 while 5.5 fails.
    const Number number = value.to_number<Number>(error);
    if (error) throw reading_error(error.message());
    return number;
}

}  // namespace

std::string readString(const boost::json::value& value) {
    if (!value.is_string()) fail(boost::json::error::not_string);
    return std::string(value.get_string());
}

std::int64_t readInteger(const boost::json::value& value) { return readAs<std::int64_t>(value); }

double readNumber(const boost::json::value& value) { return readAs<double>(value); }

bool readBool(const boost::json::value& value) {
    if (!value.is_bool()) fail(boost::json::error::not_bool);
    return value.get_bool();
}

// The reference points into `value`, which must outlive it; readObject() does the same.
const boost::json::array& readArray(const boost::json::value& value) {
    if (!value.is_array()) fail(boost::json::error::not_array);
    return value.get_array();
}

// An empty array gives an empty list, and the first element that is not a string fails the whole
// read.
std::vector<std::string> readStrings(const boost::json::value& value) {
    const auto& elements = readArray(value);
    std::vector<std::string> texts;
    texts.reserve(elements.size());
    for (const auto& element : elements) texts.push_back(readString(element));
    return texts;
}

const boost::json::object& readObject(const boost::json::value& value) {
    if (!value.is_object()) fail(boost::json::error::not_object);
    return value.get_object();
}

const boost::json::value& requiredMember(const boost::json::object& object, std::string_view name) {
    // A member holding null counts as present here; it is the reader applied next that refuses it.
    if (const auto* member = object.if_contains(name)) return *member;
    throw reading_error("out of range");
}

// The values read are discarded, as only the exception matters. An object rule without members
// checks just that the value is an object.
void validate(const boost::json::value& value, const member_rule& rule) {
    switch (rule.kind) {
        case json_kind::string: readString(value); break;
        case json_kind::integer: readInteger(value); break;
        case json_kind::number: readNumber(value); break;
        case json_kind::boolean: readBool(value); break;
        case json_kind::strings: readStrings(value); break;
        case json_kind::object: validateMembers(readObject(value), rule.members); break;
    }
}

void validateMember(const boost::json::object& object, const member_rule& rule) {
    if (rule.isRequired) {
        // Being optional excuses only absence: a member that is present must still fit its kind.
        validate(requiredMember(object, rule.name), rule);
    } else if (const auto* member = object.if_contains(rule.name)) {
        validate(*member, rule);
    }
}

void validateMembers(const boost::json::object& object, std::span<const member_rule> rules) {
    // Rule order decides which error is reported when several members are wrong.
    for (const auto& rule : rules) validateMember(object, rule);
}

}  // namespace orvanta::dapi
