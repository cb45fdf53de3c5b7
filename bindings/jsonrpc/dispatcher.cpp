#include "bindings/jsonrpc/dispatcher.hpp"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>
#include <boost/system/system_error.hpp>

#include "bindings/jsonrpc/error.hpp"
#include "bindings/jsonrpc/json_rpc.h"
#include "bindings/jsonrpc/response.hpp"
#include "bindings/jsonrpc/tables.hpp"
#include "classic/binding_access.hpp"

namespace json_rpc {

namespace {

using boost::json::object;
using boost::json::value;
using Access = classic_interface::BindingAccess;

[[noreturn]] void refuse(error code) { throw boost::system::system_error(make_error_code(code)); }

std::string_view viewOf(const boost::json::string& text) noexcept { return {text.data(), text.size()}; }

// The exit guard's store. The object is built in the host value's own storage, so moving it
// there on the way out neither copies nor allocates, whichever way the call is left.
class AnswerStore {
public:
    explicit AnswerStore(value& answer) noexcept : answer(answer), reply(answer.storage()) {}
    ~AnswerStore() { answer = std::move(reply.object()); }
    AnswerStore(const AnswerStore&) = delete;
    AnswerStore& operator=(const AnswerStore&) = delete;

private:
    value& answer;

public:
    response reply;
};

// The single new value of a Set_ request: params [value] or {"value": value}; null when the
// params are absent or of any other shape.
const value* newValueOf(const value* params) {
    if (params == nullptr) return nullptr;
    if (const boost::json::array* list = params->if_array()) return list->size() == 1 ? &list->front() : nullptr;
    if (const object* members = params->if_object()) return members->size() == 1 ? members->if_contains("value") : nullptr;
    return nullptr;
}

void callProperty(classic_interface& driver, bool setting, std::string_view name, const value* params,
                  response& reply) {
    const property_entry* entry = find_property(name);
    if (entry == nullptr) return reply.set_error(error::method_not_found);
    // A getter has no parameters to look at, whatever the request carries.
    if (!setting) return reply.set_result(entry->getter(&driver));
    const value* newValue = newValueOf(params);
    // Unusable params are answered before the entry's access, for a read-only one too.
    if (newValue == nullptr) return reply.set_error(error::invalid_params);
    if (entry->setter == nullptr) return reply.set_error(error::method_not_found);
    entry->setter(&driver, *newValue);
    reply.set_result(nullptr);
}

// Sets every named property, runs the operation and answers with what it touched. A name that
// cannot be set refuses the request before anything is set; a setter that throws stops it
// where it stands, with the properties before it set and the operation not run.
void callWithProperties(classic_interface& driver, const method_row& row, const object& params, response& reply) {
    std::vector<property_setter> setters;
    setters.reserve(params.size());
    for (const auto& member : params) {
        const property_entry* entry = find_property(std::string_view(member.key().data(), member.key().size()));
        if (entry == nullptr || entry->setter == nullptr) return reply.set_error(error::invalid_params);
        setters.push_back(entry->setter);
    }
    auto setter = setters.begin();
    for (const auto& member : params) (*setter++)(&driver, member.value());

    // The properties just set enter the set only when the operation writes them again. The
    // collector stands in for the host's callback while the operation runs.
    std::set<std::string> touched;
    {
        const Access::TouchedCallbackKept hostCallback(driver);
        driver.setPropertyTouchedCallback([&touched](const std::string& name) { touched.insert(name); });
        row.thunk(&driver);
    }
    // The operation has ended, so tracking would answer defaults for what it wrote.
    const Access::TrackingHeldOff stored(driver);
    object result(reply.object().storage());
    for (const std::string& name : touched) {
        // A record the driver writes but no member reads (ComPath) has no entry to answer with.
        const property_entry* entry = find_property(name);
        if (entry != nullptr) result.emplace(name, entry->getter(&driver));
    }
    reply.set_result(std::move(result));
}

void callMethod(classic_interface& driver, std::string_view name, const value* params, response& reply) {
    const method_row* row = find_method(name);
    if (row == nullptr) return reply.set_error(error::method_not_found);
    const boost::json::array* list = params == nullptr ? nullptr : params->if_array();
    const object* members = params == nullptr ? nullptr : params->if_object();
    if (params == nullptr || (list != nullptr && list->empty()) || (members != nullptr && members->empty())) {
        return reply.set_result(row->thunk(&driver));
    }
    // Only named parameters are taken: a non-empty array, null or a scalar is refused.
    if (members == nullptr) return reply.set_error(error::invalid_params);
    callWithProperties(driver, *row, *members, reply);
}

void dispatch(classic_interface& driver, const object& call, response& reply) {
    const boost::json::string* method = call.at("method").if_string();
    if (method == nullptr) throw_kind_error(kind_error::not_string);
    const std::string_view name = viewOf(*method);
    const value* params = call.if_contains("params");
    const std::string_view prefix = name.substr(0, 4);
    if (name.size() > 4 && (prefix == "Get_" || prefix == "Set_")) {
        return callProperty(driver, prefix == "Set_", name.substr(4), params, reply);
    }
    callMethod(driver, name, params, reply);
}

// The id guard: the request's "id", whatever its kind, once the request passed validation.
void copyId(response& reply, const value* id) {
    if (id != nullptr) reply.object()["id"] = *id;
}

// A catch clause's answer: the id first, then the error, never beside a result.
template <class WriteError>
void answerFailure(response& reply, const value* id, WriteError writeError) {
    reply.object().erase("result");
    copyId(reply, id);
    writeError();
}

}  // namespace

const object& validate_request(const value* request) {
    if (request == nullptr) refuse(error::parse_error);
    const object* call = request->if_object();
    if (call == nullptr) refuse(error::invalid_request);
    const value* version = call->if_contains("jsonrpc");
    if (version == nullptr || !call->contains("method")) refuse(error::invalid_request);
    const boost::json::string* text = version->if_string();
    if (text == nullptr || viewOf(*text) != "2.0") refuse(error::invalid_request);
    return *call;
}

void call_json_rpc(classic_interface* driver, const value* request, value* answer) {
    const Access::TouchedCallbackKept hostCallback(*driver);
    AnswerStore store(*answer);
    response& reply = store.reply;
    // Once the exit guard stands: a failure to allocate leaves with the answer stored.
    reply.reserve_members();
    reply.object().emplace("jsonrpc", "2.0");
    const value* id = nullptr;
    try {
        const object& call = validate_request(request);
        id = call.if_contains("id");
        dispatch(*driver, call, reply);
        copyId(reply, id);
    } catch (const boost::system::system_error& failure) {
        answerFailure(reply, id, [&] { reply.set_error(failure); });
    } catch (const std::exception& failure) {
        answerFailure(reply, id, [&] { reply.set_error(static_cast<int>(error::internal_error), failure.what()); });
    } catch (...) {
        answerFailure(reply, id, [&] { reply.set_error(error::internal_error); });
    }
}

}  // namespace json_rpc
