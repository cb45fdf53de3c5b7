#pragma once
// The two name tables through which the binding reaches the exported class: every operation
// by its member's name, and every property by its name after Get_/Set_.
//
// Both are constant arrays built at compile time, one row per member with a thunk of its own
// (a template instance per row), in the catalogue's positions. A lookup is a binary search
// over the rows ordered by the stored length and then the bytes, an order also fixed at
// compile time, so no name's length is computed at run time; only the exact, case-sensitive
// name is found.
#include <cstddef>
#include <span>
#include <string_view>

#include <boost/json/value.hpp>

#include "classic/classic_interface.h"

namespace json_rpc {

// Runs the row's operation; its result code as an int64.
using method_thunk = boost::json::value (*)(classic_interface* driver);

struct method_row {
    const char* name;  // NUL-terminated; the terminator is not part of the name
    std::size_t length;
    method_thunk thunk;
};

std::span<const method_row> method_rows() noexcept;
// The row named exactly `name`, or null.
const method_row* find_method(std::string_view name) noexcept;

// Reads the property through its Get_ member, as the JSON kind of the member's type.
using property_getter = boost::json::value (*)(classic_interface* driver);
// Converts the value to the Set_ member's type and sets it; a value of another kind throws
// before the member runs, so the property keeps its value.
using property_setter = void (*)(classic_interface* driver, const boost::json::value& value);

struct property_entry {
    const char* name;  // after Get_/Set_, NUL-terminated; the terminator is not part of the name
    std::size_t length;
    property_getter getter;
    property_setter setter;  // null for a read-only property
};

std::span<const property_entry> property_entries() noexcept;
// The entry named exactly `name`, or null.
const property_entry* find_property(std::string_view name) noexcept;

}  // namespace json_rpc
