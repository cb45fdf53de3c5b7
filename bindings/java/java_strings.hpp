#pragma once
// Java strings and the driver's UTF-8 texts, in both directions, as standard UTF-8. (JNI's own
// string functions speak modified UTF-8: they would hand the driver U+0000 as C0 80 and a
// character outside the Basic Multilingual Plane as two three-byte halves, and read bytes from
// the register that are no valid modified UTF-8 with undefined results.)
#include <jni.h>

#include <string>
#include <string_view>

namespace orvanta_jni {

// The text of a Java string up to its first U+0000, each lone surrogate as U+FFFD.
std::string utf8FromJava(JNIEnv* env, jstring text);

// A new Java string of `text` up to its first NUL byte, each invalid sequence as one U+FFFD;
// null with the virtual machine's exception pending when it cannot be made.
jstring javaFromUtf8(JNIEnv* env, std::string_view text);

}  // namespace orvanta_jni
