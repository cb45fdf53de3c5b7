#include <dlfcn.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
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

// The names alone, as the generator writes the expected list.
std::set<std::string> exportedNames() {
    std::set<std::string> names;
    for (const auto& symbol : exportedSymbols()) {
        // "<address> <type> <name>"
        const auto type = symbol.find(' ');
        if (type != std::string::npos && type + 3 <= symbol.size()) names.insert(symbol.substr(type + 3));
    }
    return names;
}

std::set<std::string> expectedNames() {
    std::set<std::string> names;
    std::istringstream lines(testsupport::readFile(ORVANTA_EXPECTED_EXPORTS));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += name + "\n";
    return text;
}

TEST(SharedLibrary, ExportsExactlyTheGeneratedList) {
    const auto exported = exportedNames();
    const auto expected = expectedNames();
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> extra, missing;
    std::set_difference(exported.begin(), exported.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), exported.begin(), exported.end(), std::back_inserter(missing));
    EXPECT_EQ(joined(extra), "");
    EXPECT_EQ(joined(missing), "");
    // Spot checks written from the class's description.
    for (const char* name : {"classic_orvanta_version", "classic_interface::Beep()", "classic_interface::FNAcceptMakringCode()",
                             "classic_interface::SetFieldMinValue(int)", "typeinfo for orvanta::BadCommandResultException",
                             "vtable for orvanta::OutOfRangeException"})
        EXPECT_EQ(exported.count(name), 1u) << name;
}

TEST(SharedLibrary, ExportsNoSymbolOfADependency) {
    const auto names = exportedNames();
    ASSERT_FALSE(names.empty());
    // Boost (Asio and System among them), spdlog, fmt, mbedTLS and the standard library, in any
    // shape a symbol takes: a function (its return type first for a template), a typeinfo, a
    // vtable, a guard variable. Only what stands before the parameter list names the symbol's
    // owner; a member may well take a std::string.
    const std::regex dependency(R"((^|[ <,*&])(std|boost|spdlog|fmt)::|mbedtls_|boost_asio_)");
    std::string leaked;
    for (const auto& name : names)
        if (std::regex_search(name.substr(0, name.find('(')), dependency)) leaked += name + "\n";
    EXPECT_EQ(leaked, "");
}

// The exception classes are the library's: a program that sees only the public headers and
// the library catches them by type.
TEST(SharedLibrary, AProgramLinkedToItAloneCatchesTheDriversExceptionsByType) {
    const auto run = testsupport::runProcess(ORVANTA_CATCHING_HOST, testsupport::ProcessOptions{{"ORVANTA_LANG", "en"}});
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_NE(run.out.find("caught -12 Not supported\n"), std::string::npos) << run.describe();
    EXPECT_NE(run.out.find("caught as the base -12\n"), std::string::npos) << run.describe();
}

// The JSON-RPC entry point is exported and its header needs nothing beyond the public headers
// and Boost.JSON.
TEST(SharedLibrary, AProgramLinkedToItRunsJsonRpcRequests) {
    const auto run = testsupport::runProcess(ORVANTA_JSONRPC_HOST, testsupport::ProcessOptions{{"ORVANTA_LANG", "en"}}
                                                                       .arg(R"({"jsonrpc":"2.0","method":"Set_Department","params":[3],"id":1})")
                                                                       .arg(R"({"jsonrpc":"2.0","method":"Get_Department","id":2})")
                                                                       .arg("{"));
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.out, R"({"jsonrpc":"2.0","result":null,"id":1})"
                       "\n"
                       R"({"jsonrpc":"2.0","result":3,"id":2})"
                       "\n"
                       R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"}})"
                       "\n");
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
