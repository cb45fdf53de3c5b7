/*
 * Carries dates, unsigned 64-bit numbers and byte arrays between C++ and Java objects through JNI.
 * Classes and methods are looked up anew on each call. A failed JNI step ends the conversion with
 * null or false and leaves the Java exception pending, so the native should return without further
 * ordinary JNI calls. The readers of dates and numbers write their output parameter only on
 * success.
 */
#include "bindings/java/java_values.hpp"

#include <limits>
#include <stdexcept>

#include "bindings/java/java_exception.hpp"

namespace orvanta_jni {
namespace {

constexpr long long kMillisecondsPerSecond = 1000;

// The limits are compared before multiplying, since signed overflow is undefined. 9223372036854775
// seconds still fit; one more gives the maximum.
long long saturatedMilliseconds(long long seconds) {
    constexpr long long max = std::numeric_limits<long long>::max(), min = std::numeric_limits<long long>::min();
    if (seconds > max / kMillisecondsPerSecond) return max;
    if (seconds < min / kMillisecondsPerSecond) return min;
    return seconds * kMillisecondsPerSecond;
}

// A new object of `className` made by its constructor of `signature` with one argument.
template <class Argument>
jobject construct(JNIEnv* env, const char* className, const char* signature, Argument argument) {
    const jclass type = env->FindClass(className);
    // With an exception pending, the next lookup must not be made, hence the return after each
    // step.
    if (type == nullptr) return nullptr;
    const jmethodID constructor = env->GetMethodID(type, "<init>", signature);
    if (constructor == nullptr) return nullptr;
    return env->NewObject(type, constructor, argument);
}

// The method `name` of the argument's own class; null with NoSuchMethodError pending.
jmethodID ownMethod(JNIEnv* env, jobject object, const char* name, const char* signature) {
    const jclass type = env->GetObjectClass(object);
    return type == nullptr ? nullptr : env->GetMethodID(type, name, signature);
}

}  // namespace

jobject toJavaDate(JNIEnv* env, long long seconds) {
    return construct(env, "java/util/Date", "(J)V", static_cast<jlong>(saturatedMilliseconds(seconds)));
}

bool fromJavaDate(JNIEnv* env, jobject date, long long& seconds) {
    const jmethodID getTime = ownMethod(env, date, "getTime", "()J");
    if (getTime == nullptr) return false;
    const jlong milliseconds = env->CallLongMethod(date, getTime);
    // If getTime threw, the number it returned means nothing.
    if (env->ExceptionCheck()) return false;
    // Division drops the fraction towards zero: 1999 ms gives 1, and -1999 ms gives -1.
    seconds = milliseconds / kMillisecondsPerSecond;
    return true;
}

jobject toJavaBigInteger(JNIEnv* env, unsigned long long value) {
    // BigInteger reads the bytes as signed, most significant first. The ninth byte in front stays
    // zero, so values from 2^63 up do not turn negative.
    jbyte bytes[9] = {0};
    for (int i = 8; i >= 1; --i, value >>= 8) bytes[i] = static_cast<jbyte>(value & 0xFF);
    const jbyteArray array = env->NewByteArray(9);
    if (array == nullptr) return nullptr;
    env->SetByteArrayRegion(array, 0, 9, bytes);
    const jobject number = construct(env, "java/math/BigInteger", "([B)V", array);
    // Allowed even when construct left an exception pending.
    env->DeleteLocalRef(array);
    return number;
}

bool fromJavaBigInteger(JNIEnv* env, jobject number, unsigned long long& value) {
    const jmethodID toByteArray = ownMethod(env, number, "toByteArray", "()[B");
    if (toByteArray == nullptr) return false;
    const auto array = static_cast<jbyteArray>(env->CallObjectMethod(number, toByteArray));
    if (env->ExceptionCheck()) return false;
    // BigInteger is not final, so a subclass may return null without throwing.
    if (array == nullptr) {
        throwJavaException(env, kNullPointerException, "BigInteger.toByteArray() gave null");
        return false;
    }
    const std::vector<std::uint8_t> bytes = fromJavaBytes(env, array);
    // Two's complement, most significant byte first: the sign comes from the first byte, and
    // whatever is shifted past bit 63 is dropped (unsigned arithmetic: modulo 2^64).
    unsigned long long result = 0;
    // Starting from all ones extends the sign of a short negative array: -1 arrives as the single
    // byte FF and gives 2^64-1, the same as 00 followed by eight FF.
    if (!bytes.empty() && (bytes.front() & 0x80) != 0) result = ~0ULL;
    for (const std::uint8_t byte : bytes) result = (result << 8) | byte;
    value = result;
    return true;
}

jbyteArray toJavaBytes(JNIEnv* env, const std::vector<std::uint8_t>& bytes) {
    // A jsize is a signed 32-bit number, so a larger size would be mangled by the cast below. This
    // failure is a C++ exception, not a Java one, and must be caught before control returns to the
    // virtual machine.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max()))
        throw std::length_error("more bytes than a Java array holds");
    const auto length = static_cast<jsize>(bytes.size());
    const jbyteArray array = env->NewByteArray(length);
    // A null array means that the allocation failed; it is returned as it is, with the exception
    // pending.
    if (array != nullptr && length > 0) env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

// The array must not be null. The region call copies the elements, so nothing has to be released
// afterwards.
std::vector<std::uint8_t> fromJavaBytes(JNIEnv* env, jbyteArray array) {
    const jsize length = env->GetArrayLength(array);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (length > 0) env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

}  // namespace orvanta_jni
