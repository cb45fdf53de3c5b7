#pragma once
// A script's value in the type of the member it goes to, and a member's value as a script
// reads it back: the conversions every face that calls typed members shares.
#include <stdexcept>
#include <string>
#include <type_traits>

#include "tests/endtoend/receipt/script.hpp"

namespace orvanta::endtoend {

template <typename T>
T as(const Value& value) {
    return std::visit(
        [](const auto& v) -> T {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<V>)
                return static_cast<T>(v);
            else if constexpr (std::is_convertible_v<V, T>)
                return v;
            else
                throw std::invalid_argument("a script value of another type than the property's");
        },
        value);
}

// Every integer as a long long, so that an unsigned number above 2^31 stays non-negative.
template <typename T>
Value toValue(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, Bytes>)
        return v;
    else
        return static_cast<long long>(v);
}

}  // namespace orvanta::endtoend
