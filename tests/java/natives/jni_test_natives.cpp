// The test-only native library of the Java tests: what a Java program cannot make by itself.
// It hands out the addresses of native log functions and of std::function objects that record
// their calls, the C++ values of the class's constants, the mode tables of the texts, and a way
// to call the binding's exception raiser directly.
#include <jni.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bindings/java/java_exception.hpp"
#include "classic/classic_interface.h"
#include "texts/text_rows.hpp"

namespace {

using Lines = std::vector<std::string>;

std::mutex mutex;

// What each of the two log functions received.
Lines logged[2];

template <int Which>
void logLine(const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex);
    logged[Which].push_back(line);
}

// The names each recorder's function was called with, kept when the function object goes.
std::map<jlong, std::shared_ptr<Lines>> recorders;

// Each byte of a line as one character (U+0000 to U+00FF): a line may hold any bytes, which
// the checks of the tests do not need decoded.
jstring byteString(JNIEnv* env, const std::string& bytes) {
    std::vector<jchar> units(bytes.begin(), bytes.end());
    for (auto& unit : units) unit &= 0xFF;
    const jchar none = 0;
    return env->NewString(units.empty() ? &none : units.data(), static_cast<jsize>(units.size()));
}

jobjectArray stringArray(JNIEnv* env, const Lines& lines) {
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(lines.size()), env->FindClass("java/lang/String"), nullptr);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        jstring text = byteString(env, lines[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
        env->DeleteLocalRef(text);
    }
    return array;
}

jlong addressOf(const void* pointer) { return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(pointer)); }

classic_interface& object(jlong handle) { return *reinterpret_cast<classic_interface*>(static_cast<std::uintptr_t>(handle)); }

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_orvanta_javatest_TestNatives_throwJavaException(JNIEnv* env, jclass, jint code, jstring message,
                                                                           jboolean pendingFirst) {
    const char* text = env->GetStringUTFChars(message, nullptr);
    const std::string copy(text);
    env->ReleaseStringUTFChars(message, text);
    if (pendingFirst) env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "pending before");
    orvanta_jni::throwJavaException(env, code, copy.c_str());
}

JNIEXPORT jlong JNICALL Java_orvanta_javatest_TestNatives_logFunction(JNIEnv*, jclass, jint which) {
    return addressOf(reinterpret_cast<const void*>(which == 0 ? &logLine<0> : &logLine<1>));
}

JNIEXPORT jobjectArray JNICALL Java_orvanta_javatest_TestNatives_loggedLines(JNIEnv* env, jclass, jint which) {
    Lines copy;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        copy = logged[which];
    }
    return stringArray(env, copy);
}

JNIEXPORT jlong JNICALL Java_orvanta_javatest_TestNatives_newRecorder(JNIEnv*, jclass) {
    auto names = std::make_shared<Lines>();
    auto* function = new std::function<void(const std::string&)>([names](const std::string& name) {
        const std::lock_guard<std::mutex> lock(mutex);
        names->push_back(name);
    });
    const std::lock_guard<std::mutex> lock(mutex);
    recorders[addressOf(function)] = names;
    return addressOf(function);
}

JNIEXPORT jobjectArray JNICALL Java_orvanta_javatest_TestNatives_recorded(JNIEnv* env, jclass, jlong recorder) {
    Lines copy;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        copy = *recorders.at(recorder);
    }
    return stringArray(env, copy);
}

// Destroys the function object; what it recorded stays readable.
JNIEXPORT void JNICALL Java_orvanta_javatest_TestNatives_deleteRecorder(JNIEnv*, jclass, jlong recorder) {
    delete reinterpret_cast<std::function<void(const std::string&)>*>(static_cast<std::uintptr_t>(recorder));
}

// "name=value" for every named constant, with the value the C++ class holds.
JNIEXPORT jobjectArray JNICALL Java_orvanta_javatest_TestNatives_cppConstants(JNIEnv* env, jclass) {
    const Lines constants = {
#define ORVANTA_CONSTANT(name, member, value) #name "=" + std::to_string(classic_interface::member),
#include "catalogue/constant_rows.inc"
#undef ORVANTA_CONSTANT
    };
    return stringArray(env, constants);
}

// The keys of the texts' mode table (the whole mode byte) or of its submode table.
JNIEXPORT jintArray JNICALL Java_orvanta_javatest_TestNatives_modeNumbers(JNIEnv* env, jclass, jboolean submodes) {
    const auto rows = submodes ? orvanta::rows::deviceSubmodeNamesEnglish() : orvanta::rows::deviceModeNamesEnglish();
    std::vector<jint> keys;
    for (const auto& row : rows) keys.push_back(row.key);
    jintArray array = env->NewIntArray(static_cast<jsize>(keys.size()));
    env->SetIntArrayRegion(array, 0, static_cast<jsize>(keys.size()), keys.data());
    return array;
}

// A driver object made in C++, for the raw natives of classic_orvantaJNI to be called with.
JNIEXPORT jlong JNICALL Java_orvanta_javatest_TestNatives_newObject(JNIEnv*, jclass) { return addressOf(new classic_interface()); }

JNIEXPORT void JNICALL Java_orvanta_javatest_TestNatives_deleteObject(JNIEnv*, jclass, jlong handle) { delete &object(handle); }

// Seconds that no Date can give.
JNIEXPORT void JNICALL Java_orvanta_javatest_TestNatives_setDateSeconds(JNIEnv*, jclass, jlong handle, jlong seconds) {
    object(handle).Set_Date(seconds);
}

JNIEXPORT jlong JNICALL Java_orvanta_javatest_TestNatives_dateSeconds(JNIEnv*, jclass, jlong handle) { return object(handle).Get_Date(); }

// The bytes the driver holds for AttributeValue, in hexadecimal.
JNIEXPORT jstring JNICALL Java_orvanta_javatest_TestNatives_attributeValueHex(JNIEnv* env, jclass, jlong handle) {
    return env->NewStringUTF(hex(object(handle).Get_AttributeValue()).c_str());
}

}  // extern "C"
