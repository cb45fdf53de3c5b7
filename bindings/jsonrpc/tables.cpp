#include "bindings/jsonrpc/tables.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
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

// The order a lookup searches in: shorter names first, then by their bytes; a name that two
// rows bore would go by position, so the first of them would be found.
constexpr bool nameBefore(std::string_view a, std::string_view b) noexcept {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

template <class Row>
constexpr std::string_view nameOf(const Row& row) noexcept {
    return {row.name, row.length};
}

// The rows' positions in that order, sorted when the program is compiled.
template <class Row, std::size_t N>
constexpr std::array<std::uint16_t, N> byName(const Row (&rows)[N]) {
    static_assert(N <= UINT16_MAX);
    std::array<std::uint16_t, N> order{};
    for (std::size_t i = 0; i < N; ++i) order[i] = static_cast<std::uint16_t>(i);
    std::sort(order.begin(), order.end(), [&rows](std::uint16_t a, std::uint16_t b) {
        const std::string_view x = nameOf(rows[a]), y = nameOf(rows[b]);
        return x == y ? a < b : nameBefore(x, y);
    });
    return order;
}

constexpr auto kMethodsByName = byName(json_rpc_methods);
constexpr auto kPropertiesByName = byName(json_rpc_properties);

// The row named exactly `name`: a binary search of the sorted positions, about ten names
// compared where a scan from the first row would look at every row.
template <class Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], const std::array<std::uint16_t, N>& order, std::string_view name) noexcept {
    const auto at = std::lower_bound(order.begin(), order.end(), name, [&rows](std::uint16_t i, std::string_view key) {
        return nameBefore(nameOf(rows[i]), key);
    });
    if (at == order.end() || nameOf(rows[*at]) != name) return nullptr;
    return &rows[*at];
}

}  // namespace

std::span<const method_row> method_rows() noexcept { return json_rpc_methods; }
const method_row* find_method(std::string_view name) noexcept {
    return findRow(json_rpc_methods, kMethodsByName, name);
}

std::span<const property_entry> property_entries() noexcept { return json_rpc_properties; }
const property_entry* find_property(std::string_view name) noexcept {
    return findRow(json_rpc_properties, kPropertiesByName, name);
}

}  // namespace json_rpc
