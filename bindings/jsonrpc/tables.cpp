#include "bindings/jsonrpc/tables.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bindings/jsonrpc/values.hpp"

namespace json_rpc {

namespace {

// One instance per operation member: the operation never throws, so neither does its thunk.
template <int (classic_interface::*Operation)()>
boost::json::value runOperation(classic_interface* driver) {
    return static_cast<std::int64_t>((driver->*Operation)());
}

// The accessors, one instance per member; the member's declared type chooses the conversion.
template <auto Getter>
boost::json::value readProperty(classic_interface* driver) {
    return to_json((driver->*Getter)());
}

template <class Member>
struct SetterArgument;
template <class T>
struct SetterArgument<void (classic_interface::*)(T)> {
    using type = std::remove_cvref_t<T>;
};

template <auto Setter>
void writeProperty(classic_interface* driver, const boost::json::value& value) {
    (driver->*Setter)(from_json<typename SetterArgument<decltype(Setter)>::type>(value));
}

constexpr method_row json_rpc_methods[] = {
#define ORVANTA_JSON_RPC_METHOD(name) {#name, sizeof(#name) - 1, &runOperation<&classic_interface::name>},
#include "catalogue/jsonrpc_methods.inc"
#undef ORVANTA_JSON_RPC_METHOD
};

#define ORVANTA_JSON_RPC_SETTER_rw(name) &writeProperty<&classic_interface::Set_##name>
#define ORVANTA_JSON_RPC_SETTER_ro(name) nullptr
constexpr property_entry json_rpc_properties[] = {
#define ORVANTA_JSON_RPC_PROPERTY(name, access) \
    {#name, sizeof(#name) - 1, &readProperty<&classic_interface::Get_##name>, ORVANTA_JSON_RPC_SETTER_##access(name)},
#include "catalogue/jsonrpc_properties.inc"
#undef ORVANTA_JSON_RPC_PROPERTY
};
#undef ORVANTA_JSON_RPC_SETTER_rw
#undef ORVANTA_JSON_RPC_SETTER_ro

// The first row whose stored length and bytes equal the name's.
template <class Row>
const Row* findRow(std::span<const Row> rows, std::string_view name) noexcept {
    for (const Row& row : rows) {
        if (row.length == name.size() && std::memcmp(row.name, name.data(), name.size()) == 0) return &row;
    }
    return nullptr;
}

}  // namespace

std::span<const method_row> method_rows() noexcept { return json_rpc_methods; }
const method_row* find_method(std::string_view name) noexcept { return findRow(method_rows(), name); }

std::span<const property_entry> property_entries() noexcept { return json_rpc_properties; }
const property_entry* find_property(std::string_view name) noexcept { return findRow(property_entries(), name); }

}  // namespace json_rpc
