#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/subprocess.hpp"

namespace {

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

// The defined dynamic symbols, demangled, as `nm` lists them.
std::vector<std::string> exportedSymbols() {
    std::vector<std::string> symbols;
    const std::string command = std::string("nm -D --defined-only -C '") + ORVANTA_LIBRARY_PATH + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        symbols.push_back(text);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return symbols;
}

TEST(SharedLibrary, ExportsNoSymbolOfADependency) {
    const auto symbols = exportedSymbols();
    ASSERT_FALSE(symbols.empty());
    // Boost (Asio and System among them), spdlog, fmt and mbedTLS, in any shape a symbol
    // takes: a function, a typeinfo, a vtable, a guard variable.
    const std::regex dependency(R"((^|[^A-Za-z0-9_])(boost|spdlog|fmt)::|mbedtls_|boost_asio_)");
    std::string leaked;
    for (const auto& symbol : symbols)
        if (std::regex_search(symbol, dependency)) leaked += symbol + "\n";
    EXPECT_EQ(leaked, "");
    const bool versionExported = std::any_of(symbols.begin(), symbols.end(), [](const std::string& s) {
        return s.size() >= 23 && s.compare(s.size() - 23, 23, "classic_orvanta_version") == 0;
    });
    EXPECT_TRUE(versionExported);
}

TEST(SharedLibrary, AHostWithItsOwnSpdlogRunsBesideIt) {
    const auto run = testsupport::runProcess(
        ORVANTA_OWN_SPDLOG_HOST, testsupport::ProcessOptions{{"ORVANTA_LOG_FLAGS", "none"}, {"ORVANTA_DEBUG_CONSOLE", "1"}});
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_NE(run.out.find("host: loaded classic_orvanta 1."), std::string::npos) << run.describe();
    // The library logged through its own loggers all the same.
    EXPECT_NE(run.err.find("invalid ORVANTA_LOG_FLAGS value, only numbers allowed"), std::string::npos)
        << run.describe();
}

}  // namespace
