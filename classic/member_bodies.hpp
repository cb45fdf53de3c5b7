#pragma once
// The bodies every generated getter and setter of the exported class runs: open the trace
// scope, call the implementation's accessor, close the scope. They check nothing and catch
// nothing: an exception of the accessor, or of a property callback a write fires, leaves the
// member after the scope's fail line.
//
//     int classic_interface::Get_BaudRate() const { return runGetter(*impl, "Get_BaudRate", &Impl::Get_BaudRate); }
//     void classic_interface::Set_BaudRate(int value) { runSetter(*impl, "Set_BaudRate", &Impl::Set_BaudRate, value); }
//
// Each is instantiated once, in member_bodies.cpp, for each of the class's value types
// (ORVANTA_MEMBER_VALUE_TYPES); the setters for both ways an accessor takes its value.
#include <type_traits>

#include "classic/method_trace.hpp"

template <class T>
using ImplGetter = T (classic_interface::Impl::*)() const;
template <class T>
using ImplSetter = void (classic_interface::Impl::*)(T);
template <class T>
using ImplSetterByReference = void (classic_interface::Impl::*)(const T&);

// Traces the value it returns: "Name() -> `value`". The value is formatted only for a line
// that will be written.
template <class T>
T runGetter(const classic_interface::Impl& impl, const char* name, ImplGetter<T> read);

// For a password, an access code, a token or authorization data: the value is never
// formatted, and the trace ends with "Name() ok".
template <class T>
T runSecretGetter(const classic_interface::Impl& impl, const char* name, ImplGetter<T> read);

// Traces the argument: "Name(`value`)".
template <class T>
void runSetter(classic_interface::Impl& impl, const char* name, ImplSetter<T> write, std::type_identity_t<T> value);
template <class T>
void runSetter(classic_interface::Impl& impl, const char* name, ImplSetterByReference<T> write,
               const std::type_identity_t<T>& value);

// A secret argument is not traced: "Name()".
template <class T>
void runSecretSetter(classic_interface::Impl& impl, const char* name, ImplSetter<T> write, std::type_identity_t<T> value);
template <class T>
void runSecretSetter(classic_interface::Impl& impl, const char* name, ImplSetterByReference<T> write,
                     const std::type_identity_t<T>& value);

// A table field's value (ValueOfFieldInteger, ValueOfFieldString): secret while the table and
// field the properties name at that moment hold a password, else traced.
template <class T>
T runTableValueGetter(const classic_interface::Impl& impl, const char* name, ImplGetter<T> read);
template <class T>
void runTableValueSetter(classic_interface::Impl& impl, const char* name, ImplSetter<T> write,
                         std::type_identity_t<T> value);
template <class T>
void runTableValueSetter(classic_interface::Impl& impl, const char* name, ImplSetterByReference<T> write,
                         const std::type_identity_t<T>& value);

#define ORVANTA_DECLARE_MEMBER_BODIES(T)                                                                        \
    extern template T runGetter<T>(const classic_interface::Impl&, const char*, ImplGetter<T>);                \
    extern template T runSecretGetter<T>(const classic_interface::Impl&, const char*, ImplGetter<T>);          \
    extern template void runSetter<T>(classic_interface::Impl&, const char*, ImplSetter<T>, T);                \
    extern template void runSetter<T>(classic_interface::Impl&, const char*, ImplSetterByReference<T>, const T&); \
    extern template void runSecretSetter<T>(classic_interface::Impl&, const char*, ImplSetter<T>, T);          \
    extern template void runSecretSetter<T>(classic_interface::Impl&, const char*, ImplSetterByReference<T>, const T&);
ORVANTA_MEMBER_VALUE_TYPES(ORVANTA_DECLARE_MEMBER_BODIES)
#undef ORVANTA_DECLARE_MEMBER_BODIES

// The table values are a number and a text.
extern template int runTableValueGetter<int>(const classic_interface::Impl&, const char*, ImplGetter<int>);
extern template std::string runTableValueGetter<std::string>(const classic_interface::Impl&, const char*,
                                                             ImplGetter<std::string>);
extern template void runTableValueSetter<int>(classic_interface::Impl&, const char*, ImplSetter<int>, int);
extern template void runTableValueSetter<std::string>(classic_interface::Impl&, const char*,
                                                      ImplSetterByReference<std::string>, const std::string&);
