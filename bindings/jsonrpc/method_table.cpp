/*
 * Expands the catalogue's operation list into a constant table of names and thunks, and finds a
 * row by its exact name with a scan from the first row.
 */
#include <cstdint>
#include <cstring>

#include "bindings/jsonrpc/tables.hpp"

namespace json_rpc {

namespace {

// One instance per operation member: the operation never throws, so neither does its thunk.
template <int (classic_interface::*Operation)()>
boost::json::value runOperation(classic_interface* driver) {
    return static_cast<std::int64_t>((driver->*Operation)());
}

constexpr method_row json_rpc_methods[] = {
#define ORVANTA_JSON_RPC_METHOD(name) {#name, sizeof(#name) - 1, &runOperation<&classic_interface::name>},
#include "catalogue/jsonrpc_methods.inc"
#undef ORVANTA_JSON_RPC_METHOD
};

}  // namespace

std::span<const method_row> method_rows() noexcept { return json_rpc_methods; }

const method_row* find_method(std::string_view name) noexcept {
    // Lengths are compared first, so memcmp never reads past either name; case counts, and the
    // first of two equal names wins.
    for (const method_row& row : json_rpc_methods) {
        if (row.length == name.size() && std::memcmp(row.name, name.data(), name.size()) == 0) return &row;
    }
    return nullptr;
}

}  // namespace json_rpc
