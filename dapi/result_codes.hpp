#pragma once
// The result codes of the declarative document entry points and their texts.
#include <cstdint>

namespace orvanta::dapi {

namespace dapi_result {
inline constexpr std::int32_t ok = 0;
inline constexpr std::int32_t unknown_path = 1;
inline constexpr std::int32_t bad_input = 2;
inline constexpr std::int32_t bad_state = 3;
inline constexpr std::int32_t bad_index = 4;
inline constexpr std::int32_t buffer_too_small = 5;
inline constexpr std::int32_t command_failed = 8;
inline constexpr std::int32_t not_implemented = 9;
// Reading or building the document raised an exception; its text is the description.
inline constexpr std::int32_t build_failed = 4096;
}  // namespace dapi_result

// The Russian text of a code; "Неизвестная ошибка" for a code without one.
const char* dapiErrorText(std::int32_t code);

}  // namespace orvanta::dapi
