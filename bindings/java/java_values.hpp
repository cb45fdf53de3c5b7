#pragma once
// The Java objects that carry a property's value: java.util.Date for a date (seconds since
// 1970 in the driver), java.math.BigInteger for an unsigned 64-bit number, byte[] for bytes.
//
// Every JNI result is checked. A "to" function returns null, and a "from" function false, with
// the Java exception pending when the virtual machine fails or the argument's own method throws
// or answers null; the native then returns at once without calling its member. Date and
// BigInteger are not final: a subclass's getTime or toByteArray is what is called.
#include <jni.h>

#include <cstdint>
#include <vector>

namespace orvanta_jni {

// Milliseconds are seconds times 1000, saturated at the range of a long.
jobject toJavaDate(JNIEnv* env, long long seconds);
// The whole seconds of getTime, truncated toward zero (-1500 ms is -1 s).
bool fromJavaDate(JNIEnv* env, jobject date, long long& seconds);

// Nine bytes, a zero byte first, so that every value is non-negative.
jobject toJavaBigInteger(JNIEnv* env, unsigned long long value);
// The number modulo 2^64: its low 64 bits, two's complement for a negative one.
bool fromJavaBigInteger(JNIEnv* env, jobject number, unsigned long long& value);

jbyteArray toJavaBytes(JNIEnv* env, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> fromJavaBytes(JNIEnv* env, jbyteArray array);

}  // namespace orvanta_jni
