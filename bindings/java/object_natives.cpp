// The three natives that make and destroy a driver object.
#include <string>

#include "bindings/java/java_strings.hpp"
#include "bindings/java/natives.hpp"

extern "C" JNIEXPORT jlong JNICALL Java_zelmor_orvanta_classic_1interface_classic_1orvantaJNI_new_1classic_1interface_1_1SWIG_10(
    JNIEnv* env, jclass) {
    return orvanta_jni::guarded(env, [] { return orvanta_jni::handleOf(new classic_interface()); });
}

extern "C" JNIEXPORT jlong JNICALL Java_zelmor_orvanta_classic_1interface_classic_1orvantaJNI_new_1classic_1interface_1_1SWIG_11(
    JNIEnv* env, jclass, jstring name) {
    if (name == nullptr) {
        orvanta_jni::throwJavaException(env, orvanta_jni::kNullPointerException, "null string");
        return 0;
    }
    return orvanta_jni::guarded(env, [&] {
        const std::string text = orvanta_jni::utf8FromJava(env, name);
        return orvanta_jni::handleOf(new classic_interface(text));
    });
}

// A handle of 0 does nothing; the Java side's copy of the handle is left as it is.
extern "C" JNIEXPORT void JNICALL Java_zelmor_orvanta_classic_1interface_classic_1orvantaJNI_delete_1classic_1interface(
    JNIEnv* env, jclass, jlong handle) {
    if (handle == 0) return;
    orvanta_jni::guarded(env, [&] { delete &orvanta_jni::object(handle); });
}
