// The JSON-RPC face: every step a request text, as a host receives it, parsed and run by
// `json_rpc::call_json_rpc` with named parameters, its answer serialised and read back. The
// properties set before an operation travel as that operation's "params" object; one still
// pending when a property is read goes alone as {"value": ...}.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "json_rpc.h"
#include "tests/endtoend/receipt/face.hpp"

namespace orvanta::endtoend {
namespace {

namespace json = boost::json;

// The properties whose values travel as base64 texts: the byte vectors.
template <typename T>
constexpr bool kIsBytes = std::is_same_v<std::decay_t<T>, std::vector<std::uint8_t>>;
#define ORVANTA_RO(Name) {#Name, kIsBytes<decltype(std::declval<classic_interface&>().Get_##Name())>},
#define ORVANTA_RW(Name) ORVANTA_RO(Name)
#define ORVANTA_OPERATION(Name)
bool travelsAsBase64(const std::string& property) {
    static const std::map<std::string, bool> table = {
#include "tests/endtoend/receipt/face_members.inc"
    };
    return table.at(property);
}
#undef ORVANTA_RO
#undef ORVANTA_RW
#undef ORVANTA_OPERATION

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const Bytes& bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) group = group << 8 | (i < n ? bytes[at + i] : 0u);
        for (std::size_t i = 0; i < 4; ++i) out += i <= n ? kBase64[group >> (18 - 6 * i) & 63] : '=';
    }
    return out;
}

Bytes fromBase64(std::string_view text) {
    Bytes out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=') break;
        const auto digit = kBase64.find(c);
        if (digit == std::string_view::npos) throw std::invalid_argument("not base64: " + std::string(text));
        bits = bits << 6 | static_cast<std::uint32_t>(digit);
        if ((held += 6) >= 8) out.push_back(static_cast<std::uint8_t>(bits >> (held -= 8)));
    }
    return out;
}

// A script value in the JSON kind its setter takes: a flag as an integer, bytes as base64.
json::value toJson(const Value& value) {
    struct Convert {
        json::value operator()(bool v) const { return std::int64_t{v ? 1 : 0}; }
        json::value operator()(long long v) const { return std::int64_t{v}; }
        json::value operator()(double v) const { return v; }
        json::value operator()(const std::string& v) const { return json::string(v); }
        json::value operator()(const Bytes& v) const { return json::string(base64(v)); }
    };
    return std::visit(Convert{}, value);
}

// A read value as the script has it: every integer as a long long.
Value fromJson(const std::string& property, const json::value& value) {
    switch (value.kind()) {
    case json::kind::bool_: return value.get_bool();
    case json::kind::int64: return static_cast<long long>(value.get_int64());
    case json::kind::uint64: return static_cast<long long>(value.get_uint64());
    case json::kind::double_: return value.get_double();
    case json::kind::string: {
        const std::string_view text(value.get_string().data(), value.get_string().size());
        if (travelsAsBase64(property)) return fromBase64(text);
        return std::string(text);
    }
    default: throw std::invalid_argument("an answer of no property kind for " + property + ": " + json::serialize(value));
    }
}

class JsonFace : public Face {
public:
    Transcript play(const Script& script) override {
        return playThrough({[&](const std::string& name, const Value& v) { setLater(name, v); },
                            [&](const std::string& name) { return read(name); },
                            [&](const std::string& name) { return run(name); }},
                           script);
    }

private:
    // A property set twice before one operation cannot be one name of its object twice: the
    // earlier value goes on its own first, as a setter call.
    void setLater(const std::string& name, const Value& value) {
        if (pending_.contains(name)) sendAlone(name);
        pending_[name] = toJson(value);
    }

    void sendAlone(const std::string& name) {
        json::object params;
        params["value"] = pending_.at(name);
        pending_.erase(name);
        answerOf("Set_" + name, std::move(params));
    }

    Value read(const std::string& name) {
        while (!pending_.empty()) sendAlone(pending_.begin()->key());
        return fromJson(name, answerOf("Get_" + name, {}));
    }

    // The operation's answer is its result code, or with params the properties it touched,
    // its ResultCode among them.
    int run(const std::string& name) {
        const bool named = !pending_.empty();
        const json::value result = answerOf(name, std::exchange(pending_, {}));
        return static_cast<int>((named ? result.at("ResultCode") : result).as_int64());
    }

    // The request as the text a host reads, the answer as the text it writes; its "result".
    json::value answerOf(const std::string& method, json::object params) {
        json::object call{{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}};
        if (!params.empty()) call["params"] = std::move(params);
        const json::value request = json::parse(json::serialize(call));
        json::value response;
        json_rpc::call_json_rpc(&driver_, &request, &response);
        json::value answer = json::parse(json::serialize(response));
        if (answer.at("id") != json::value(id_) || !answer.as_object().contains("result"))
            throw std::runtime_error(method + " answered " + json::serialize(answer));
        return std::move(answer.at("result"));
    }

    classic_interface driver_{"endtoend"};
    json::object pending_;
    std::int64_t id_ = 0;
};

}  // namespace

std::unique_ptr<Face> jsonFace() { return std::make_unique<JsonFace>(); }

}  // namespace orvanta::endtoend
