#include <dlfcn.h>

#include <cstring>

#include <gtest/gtest.h>

// The shared library loads on its own and exports its public faces only.
TEST(SharedLibrary, LoadsAndExportsItsVersion) {
    void* handle = dlopen(ORVANTA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using VersionFn = const char* (*)();
    auto version = reinterpret_cast<VersionFn>(dlsym(handle, "classic_orvanta_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), "1.6.0.419");
    dlclose(handle);
}
