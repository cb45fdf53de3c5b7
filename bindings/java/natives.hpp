#pragma once
// What every native of classic_orvantaJNI shares: the object behind a handle, the guard that
// turns a C++ exception into a Java one, and the bodies of the natives that the catalogue's
// generator writes one line each for.
//
// A handle is a Java long holding the whole address of a classic_interface object. The handle 0
// raises NullPointerException, since classic_orvantaJNI is public and 0 is what a careless
// caller passes; any other handle is taken on trust: the Java class classic_interface keeps
// its handle private and never passes one it does not hold.
#include <jni.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "bindings/java/java_exception.hpp"
#include "classic/classic_interface.h"
// Every native's declaration, written by javac from the generated Java source.
#include "zelmor_orvanta_classic_interface_classic_orvantaJNI.h"

namespace orvanta_jni {

inline classic_interface& object(jlong handle) noexcept {
    return *reinterpret_cast<classic_interface*>(static_cast<std::uintptr_t>(handle));
}

inline jlong handleOf(const classic_interface* object) noexcept {
    return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(object));
}

// Runs `body` and returns its result. No C++ exception may unwind into the virtual machine:
// exhausted memory raises OutOfMemoryError, any other failure RuntimeException with its text,
// and the native then returns its zero value.
template <class Body>
auto guarded(JNIEnv* env, Body&& body) noexcept -> decltype(body()) {
    using Result = decltype(body());
    try {
        return body();
    } catch (const std::bad_alloc& failure) {
        throwJavaException(env, kOutOfMemoryError, failure.what());
    } catch (const std::exception& failure) {
        throwJavaException(env, kRuntimeException, failure.what());
    } catch (...) {
        throwJavaException(env, kRuntimeException, "Unknown error");
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// Runs `body` on the object of a member native's handle, guarded. The handle 0 raises
// NullPointerException("null handle") before anything else is read or called, and the native
// returns its zero value.
template <class Body>
auto onObject(JNIEnv* env, jlong handle, Body&& body) noexcept -> decltype(body(object(handle))) {
    using Result = decltype(body(object(handle)));
    if (handle == 0) {
        throwJavaException(env, kNullPointerException, "null handle");
        if constexpr (!std::is_void_v<Result>) return Result{};
        else return;
    }
    return guarded(env, [&] { return body(object(handle)); });
}

// An operation: its result code, never an exception (the member catches its own failures).
template <int (classic_interface::*Member)()>
jint operation(JNIEnv* env, jlong handle) noexcept {
    return onObject(env, handle, [](classic_interface& o) { return static_cast<jint>((o.*Member)()); });
}

// The irregular members always fail with not-supported; their natives raise RuntimeException.
template <bool (classic_interface::*Member)()>
jboolean irregularFlag(JNIEnv* env, jlong handle) noexcept {
    return onObject(env, handle, [](classic_interface& o) { return static_cast<jboolean>((o.*Member)() ? JNI_TRUE : JNI_FALSE); });
}

template <void (classic_interface::*Member)(int)>
void irregularValue(JNIEnv* env, jlong handle, jint value) noexcept {
    onObject(env, handle, [&](classic_interface& o) { (o.*Member)(value); });
}

using LogFunction = void (*)(const std::string& line);
using PropertyCallback = std::function<void(const std::string& name)>;

// The address of a native log function, 0 passing as a null pointer (the first call of the
// process counts, a null one included).
inline void setLogCallback(JNIEnv* env, jlong address) noexcept {
    guarded(env, [&] { classic_interface::setLogCallback(reinterpret_cast<LogFunction>(static_cast<std::uintptr_t>(address))); });
}

// The address of the caller's std::function; the object keeps a copy of it, so the caller may
// change or destroy its own as soon as the native returns.
template <void (classic_interface::*Member)(PropertyCallback)>
void setPropertyCallback(JNIEnv* env, jlong handle, jlong address) noexcept {
    onObject(env, handle, [&](classic_interface& o) {
        if (address == 0)
            return throwJavaException(env, kNullPointerException, "Attempt to dereference null std::function< void (std::string const &) >");
        // The heap copy lives for the length of the call, owned by its holder.
        const auto copy = std::make_unique<PropertyCallback>(*reinterpret_cast<const PropertyCallback*>(static_cast<std::uintptr_t>(address)));
        (o.*Member)(*copy);
    });
}

}  // namespace orvanta_jni
