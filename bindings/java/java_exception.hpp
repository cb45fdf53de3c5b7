#pragma once
// Raising a Java exception from a native: the codes of the exception table and the one
// function that raises.
#include <jni.h>

namespace orvanta_jni {

// The codes of javaExceptionTable that the natives raise.
enum JavaExceptionCode : int {
    kOutOfMemoryError = 1,
    kRuntimeException = 3,
    kNullPointerException = 7,
};

// Discards the exception pending in the thread, if any, and raises the Java exception of
// `code` (java/lang/UnknownError for a code without a row) with `message`. When the class
// cannot be found, the exception that FindClass left pending is the one the caller sees.
void throwJavaException(JNIEnv* env, int code, const char* message);

}  // namespace orvanta_jni
