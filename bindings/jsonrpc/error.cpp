/*
 * Turns the binding's three enumerations into Boost.System codes and conditions, each with its own
 * category that supplies the texts. A failure becomes an error_code here, may travel inside a
 * system_error, and is read back as a value and a message when the response is written. The
 * categories are function-local statics, built on first use; a code keeps only a pointer to its
 * category, so the category must outlive it.
 */
#include "bindings/jsonrpc/error.hpp"

#include <string>

#include <boost/system/system_error.hpp>
#include <fmt/format.h>

namespace json_rpc {

namespace {

// JSON-RPC 2.0 leaves this range to the server's own errors.
constexpr int kFirstServerError = -32099;
constexpr int kLastServerError = -32000;

std::string unknownError(int value) { return fmt::format("Unknown error: {}", value); }

}  // namespace

boost::system::error_code make_error_code(error code) {
    // Constructed without an identifier, so that the one instance compares by its address.
    class codes final : public boost::system::error_category {
    public:
        const char* name() const noexcept override { return "json.rpc"; }

        // Lets a code be compared with a condition: invalid_params (-32602) equals
        // json_data_error, and internal_error (-32603) equals rpc_call_error.
        boost::system::error_condition default_error_condition(int value) const noexcept override {
            switch (static_cast<error>(value)) {
                case error::internal_error:
                    return make_error_condition(condition::rpc_call_error);
                case error::invalid_params:
                case error::invalid_request:
                    return make_error_condition(condition::json_data_error);
                // parse_error and method_not_found land here and keep their own value in this
                // category, so they match neither of the two conditions.
                default:
                    return {value, *this};
            }
        }

        std::string message(int value) const override {
            switch (static_cast<error>(value)) {
                case error::parse_error: return "Parse error";
                case error::invalid_request: return "Invalid Request";
                case error::method_not_found: return "Method not found";
                case error::invalid_params: return "Invalid params";
                case error::internal_error: return "Internal error";
            }
            // Both ends count: -32000 gives "Server error #-32000", while -32100 falls through to
            // "Unknown error: -32100".
            if (value >= kFirstServerError && value <= kLastServerError) {
                return fmt::format("Server error #{}", value);
            }
            return unknownError(value);
        }
    };
    static const codes category;
    return {static_cast<int>(code), category};
}

boost::system::error_condition make_error_condition(condition value) {
    // Shares its name with the category of the codes but is a separate instance, so the two
    // categories never compare equal.
    class codes final : public boost::system::error_category {
    public:
        const char* name() const noexcept override { return "json.rpc"; }

        std::string message(int value) const override {
            // Any value but 1 gets the data text, numbers outside the enumeration included.
            return static_cast<condition>(value) == condition::rpc_call_error ? "An error occurred during rpc call"
                                                                               : "A JSON data error";
        }
    };
    static const codes category;
    return {static_cast<int>(value), category};
}

boost::system::error_code make_error_code(kind_error code) {
    class codes final : public boost::system::error_category {
    public:
        const char* name() const noexcept override { return "json.kind"; }

        // The enumeration skips 34, so that value yields "Unknown error: 34".
        std::string message(int value) const override {
            switch (static_cast<kind_error>(value)) {
                case kind_error::not_array: return "value is not an array";
                case kind_error::not_object: return "value is not an object";
                case kind_error::not_string: return "value is not a string";
                case kind_error::not_int64: return "value is not a std::int64_t number";
                case kind_error::not_double: return "value is not a double";
            }
            return unknownError(value);
        }
    };
    static const codes category;
    return {static_cast<int>(code), category};
}

void throw_kind_error(kind_error code) { throw boost::system::system_error(make_error_code(code)); }

}  // namespace json_rpc
