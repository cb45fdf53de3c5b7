#include "bindings/java/java_exception.hpp"

#include <iterator>

namespace orvanta_jni {
namespace {

struct JavaExceptionRow {
    int code;
    const char* javaClass;
};

// The closing row (code 0) serves every code that no row above names.
constexpr JavaExceptionRow javaExceptionTable[] = {
    {1, "java/lang/OutOfMemoryError"},
    {2, "java/io/IOException"},
    {3, "java/lang/RuntimeException"},
    {4, "java/lang/IndexOutOfBoundsException"},
    {5, "java/lang/ArithmeticException"},
    {6, "java/lang/IllegalArgumentException"},
    {7, "java/lang/NullPointerException"},
    {8, "java/lang/RuntimeException"},
    {9, "java/lang/UnknownError"},
    {10, "java/lang/IllegalStateException"},
    {0, "java/lang/UnknownError"},
};

}  // namespace

void throwJavaException(JNIEnv* env, int code, const char* message) {
    const JavaExceptionRow* row = std::begin(javaExceptionTable);
    while (row->code != code && row->code != 0) ++row;
    env->ExceptionClear();
    // A local reference, freed when the native returns.
    if (const jclass javaClass = env->FindClass(row->javaClass)) env->ThrowNew(javaClass, message);
}

}  // namespace orvanta_jni
