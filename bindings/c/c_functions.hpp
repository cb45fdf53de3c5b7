#pragma once
// The bodies that every generated C function runs, one per shape: reach the object through the
// handle, convert the arguments, call the member, convert its result. No failure leaves them,
// and none reads as success: a null handle, a cell without an object or an exception of the
// member becomes one error line naming the function and the failure result of its shape (-1
// for an operation, zero, false or length 0 for the others).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "bindings/c/classic_interface_c.h"
#include "classic/classic_interface.h"

namespace c_binding {

// The object a handle's cell holds; null for a null handle or an empty cell.
inline classic_interface* objectOf(void** handle) noexcept {
    return handle == nullptr ? nullptr : static_cast<classic_interface*>(*handle);
}

// The error line of a C function whose call failed: "<function>: <text>".
void reportFailure(const char* function, const char* text) noexcept;

// The result code of an operation that reached no object or whose member failed.
inline constexpr int kOperationFailed = -1;

// Runs `call` on the handle's object and returns what it returns; `failed`, after the error
// line, when there is no object or the call throws.
template <class R, class Call>
R guarded(void** handle, const char* function, Call&& call, R failed = R{}) noexcept {
    classic_interface* object = objectOf(handle);
    if (object == nullptr) {
        reportFailure(function, handle == nullptr ? "null handle" : "the handle holds no object");
        return failed;
    }
    try {
        return call(*object);
    } catch (const std::exception& e) {
        reportFailure(function, e.what());
    } catch (...) {
        reportFailure(function, "unknown exception");
    }
    return failed;
}

// The buffer and length functions of the text and byte shapes.

// Copies min(capacity - 1, size) bytes of the value and a NUL; nothing for capacity 0 or a
// null buffer. Returns the value's whole size.
std::size_t copyText(const std::string& value, char* buffer, std::size_t capacity) noexcept;
// Copies min(capacity, size) bytes, no terminator; nothing for a null buffer.
std::size_t copyBytes(const std::vector<std::uint8_t>& value, std::uint8_t* buffer, std::size_t capacity) noexcept;
// The text a setter is given: `length` bytes, or up to the first NUL for -1. False, with a
// reason for the error line, for a length below -1 or a null text with a length other than 0.
bool textArgument(const char* text, int length, std::string& value, const char*& refusal);
// The same for bytes: false for null data with a length other than 0.
bool bytesArgument(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& value,
                   const char*& refusal);

// An operation: its result code. The member never throws; the guard is for the handle.
inline int operation(void** handle, const char* function, int (classic_interface::*member)()) noexcept {
    return guarded<int>(handle, function, [&](classic_interface& object) { return (object.*member)(); },
                        kOperationFailed);
}

// MethodSupported and PropertySupported.
inline bool query(void** handle, const char* function, bool (classic_interface::*member)()) noexcept {
    return guarded<bool>(handle, function, [&](classic_interface& object) { return (object.*member)(); });
}

// SetFieldMaxValue and SetFieldMinValue.
inline void command(void** handle, const char* function, void (classic_interface::*member)(int), int value) noexcept {
    guarded<bool>(handle, function, [&](classic_interface& object) {
        (object.*member)(value);
        return true;
    });
}

// A scalar getter; an enumeration's value as its number.
template <class R, class T>
R get(void** handle, const char* function, T (classic_interface::*member)() const) noexcept {
    return guarded<R>(handle, function, [&](classic_interface& object) { return static_cast<R>((object.*member)()); });
}

// A scalar setter; an enumeration's number as its value, also one that names no enumerator.
template <class A, class V>
void set(void** handle, const char* function, void (classic_interface::*member)(A), V value) noexcept {
    guarded<bool>(handle, function, [&](classic_interface& object) {
        (object.*member)(static_cast<std::remove_cvref_t<A>>(value));
        return true;
    });
}

inline std::size_t getText(void** handle, const char* function, std::string (classic_interface::*member)() const,
                           char* buffer, std::size_t capacity) noexcept {
    return guarded<std::size_t>(handle, function, [&](classic_interface& object) {
        // The buffer is written only once the member has returned.
        return copyText((object.*member)(), buffer, capacity);
    });
}

inline std::size_t getBytes(void** handle, const char* function,
                            std::vector<std::uint8_t> (classic_interface::*member)() const, std::uint8_t* buffer,
                            std::size_t capacity) noexcept {
    return guarded<std::size_t>(handle, function, [&](classic_interface& object) {
        return copyBytes((object.*member)(), buffer, capacity);
    });
}

inline void setText(void** handle, const char* function, void (classic_interface::*member)(const std::string&),
                    const char* text, int length) noexcept {
    guarded<bool>(handle, function, [&](classic_interface& object) {
        std::string value;
        const char* refusal = nullptr;
        if (!textArgument(text, length, value, refusal)) reportFailure(function, refusal);
        else (object.*member)(value);
        return true;
    });
}

inline void setBytes(void** handle, const char* function,
                     void (classic_interface::*member)(const std::vector<std::uint8_t>&), const std::uint8_t* data,
                     std::size_t length) noexcept {
    guarded<bool>(handle, function, [&](classic_interface& object) {
        std::vector<std::uint8_t> value;
        const char* refusal = nullptr;
        if (!bytesArgument(data, length, value, refusal)) reportFailure(function, refusal);
        else (object.*member)(value);
        return true;
    });
}

}  // namespace c_binding
