#pragma once
// The bodies of the getter and setter natives, one per Java type of a property value. The handle
// 0, and then a null object value, raise NullPointerException before the member is called, so
// the property keeps its value and no trace line is written.
#include <string>
#include <type_traits>
#include <vector>

#include "bindings/java/java_strings.hpp"
#include "bindings/java/java_values.hpp"
#include "bindings/java/natives.hpp"

namespace orvanta_jni {

// The value type a setter member takes.
template <class Member>
struct SetterValue;
template <class Value>
struct SetterValue<void (classic_interface::*)(Value)> {
    using type = std::remove_cvref_t<Value>;
};

// int, enumeration, unsigned int (zero-extended), long long, bool and double getters.
template <class JavaType, auto Getter>
JavaType getNumber(JNIEnv* env, jlong handle) noexcept {
    return onObject(env, handle, [](classic_interface& o) { return static_cast<JavaType>((o.*Getter)()); });
}

// The same setters: an unsigned int keeps the low 32 bits of the long, a boolean is true when
// not 0, an enumeration takes any number.
template <auto Setter, class JavaType>
void setNumber(JNIEnv* env, jlong handle, JavaType value) noexcept {
    using Value = typename SetterValue<decltype(Setter)>::type;
    onObject(env, handle, [&](classic_interface& o) { (o.*Setter)(static_cast<Value>(value)); });
}

template <auto Getter>
jobject getDate(JNIEnv* env, jlong handle) noexcept {
    return onObject(env, handle, [&](classic_interface& o) { return toJavaDate(env, (o.*Getter)()); });
}

// A setter of a value that a Java object carries: `from` reads it, raising when it cannot.
template <auto Setter, class Value>
void setFromObject(JNIEnv* env, jlong handle, jobject carrier, const char* nullText, bool (*from)(JNIEnv*, jobject, Value&)) noexcept {
    onObject(env, handle, [&](classic_interface& o) {
        if (carrier == nullptr) return throwJavaException(env, kNullPointerException, nullText);
        Value value{};
        if (from(env, carrier, value)) (o.*Setter)(value);
    });
}

template <auto Setter>
void setDate(JNIEnv* env, jlong handle, jobject date) noexcept {
    setFromObject<Setter, long long>(env, handle, date, "null std::time_t", fromJavaDate);
}

template <auto Getter>
jobject getBigInteger(JNIEnv* env, jlong handle) noexcept {
    return onObject(env, handle, [&](classic_interface& o) { return toJavaBigInteger(env, (o.*Getter)()); });
}

template <auto Setter>
void setBigInteger(JNIEnv* env, jlong handle, jobject number) noexcept {
    setFromObject<Setter, unsigned long long>(env, handle, number, "BigInteger null", fromJavaBigInteger);
}

template <auto Getter>
jbyteArray getBytes(JNIEnv* env, jlong handle) noexcept {
    return onObject(env, handle, [&](classic_interface& o) { return toJavaBytes(env, (o.*Getter)()); });
}

template <auto Setter>
void setBytes(JNIEnv* env, jlong handle, jbyteArray array) noexcept {
    onObject(env, handle, [&](classic_interface& o) {
        if (array == nullptr) return throwJavaException(env, kNullPointerException, "null std::vector<uint8_t> &");
        (o.*Setter)(fromJavaBytes(env, array));
    });
}

template <auto Getter>
jstring getString(JNIEnv* env, jlong handle) noexcept {
    return onObject(env, handle, [&](classic_interface& o) { return javaFromUtf8(env, (o.*Getter)()); });
}

template <auto Setter>
void setString(JNIEnv* env, jlong handle, jstring text) noexcept {
    onObject(env, handle, [&](classic_interface& o) {
        if (text == nullptr) return throwJavaException(env, kNullPointerException, "null string");
        (o.*Setter)(utf8FromJava(env, text));
    });
}

}  // namespace orvanta_jni
