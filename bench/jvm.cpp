#include "bench/jvm.hpp"

#include <stdexcept>

namespace orvanta::bench {

JNIEnv* jvm() {
    // -Xrs: the JVM leaves the process's signals to the benchmark.
    static JNIEnv* env = [] {
        JavaVMOption options[] = {{const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = 1;
        args.options = options;
        JavaVM* vm = nullptr;
        JNIEnv* made = nullptr;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&made), &args) != JNI_OK) throw std::runtime_error("no JVM");
        return made;
    }();
    return env;
}

}  // namespace orvanta::bench
