#pragma once
// The JVM the Java rows call the natives through, embedded in the benchmark process, and a
// native call's local frame, for every benchmark that times a Java native.
#include <jni.h>

#include <utility>

// The name of the native of the class's member `method` (its underscores written "_1", as the
// JNI names them).
#define ORVANTA_JNI(method) Java_zelmor_orvanta_classic_1interface_classic_1orvantaJNI_classic_1interface_1##method

namespace orvanta::bench {

// One JVM for the process (a process can make only one), made on first use.
JNIEnv* jvm();

// Runs `call` as one native call from Java would: its local references go when it ends.
template <class Call>
void inJavaFrame(JNIEnv* env, Call&& call) {
    env->PushLocalFrame(16);
    std::forward<Call>(call)();
    env->PopLocalFrame(nullptr);
}

}  // namespace orvanta::bench
