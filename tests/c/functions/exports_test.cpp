// The C names of the shared library, against the counts of each kind the C interface is
// specified with and its five exclusions; and found, or not, by a lookup of the bare name.
#include <dlfcn.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/subprocess.hpp"

namespace {

// The Java binding's natives are C names of their own.
bool isJavaNative(const std::string& name) { return name.rfind("Java_", 0) == 0; }

// Unmangled defined dynamic symbols but the Java natives, name to nm's type letter.
std::map<std::string, char> cSymbols() {
    std::map<std::string, char> symbols;
    const auto nm = testsupport::runProcess(
        "/usr/bin/nm", testsupport::ProcessOptions().arg("-D").arg("--defined-only").arg(ORVANTA_LIBRARY_PATH));
    EXPECT_TRUE(nm.exitedWith(0)) << nm.describe();
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && name.rfind("_Z", 0) != 0 && !isJavaNative(name)) symbols[name] = type[0];
    }
    return symbols;
}

// The C names of the generated export list: those that are neither demangled C++ nor Java
// natives.
std::set<std::string> expectedCNames() {
    std::set<std::string> names;
    std::istringstream lines(testsupport::readFile(ORVANTA_EXPECTED_EXPORTS));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_of(":( ") == std::string::npos && !isJavaNative(line)) names.insert(line);
    return names;
}

const std::set<std::string> kExcluded{"FNAcceptMakringCode", "FNCheckItemBarcode2", "Get_TLVDataHex", "Set_TLVDataHex",
                                      "setPropertyTouchedCallback"};
const std::set<std::string> kHandleAndCallbacks{"c_classic_init", "c_classic_deinit", "setLogCallback",
                                                "setPropertyChangedCallback"};
const std::set<std::string> kIrregular{"MethodSupported", "PropertySupported", "SetFieldMaxValue", "SetFieldMinValue"};

TEST(CExports, TheLibraryExportsExactlyTheGeneratedCNamesAllFunctions) {
    const auto symbols = cSymbols();
    std::set<std::string> exported;
    for (const auto& [name, type] : symbols) {
        exported.insert(name);
        EXPECT_EQ(type, 'T') << name;
    }
    EXPECT_EQ(exported, expectedCNames());
}

TEST(CExports, TheGeneratedListHoldsEachKindInItsNumber) {
    std::map<std::string, int> kinds;
    for (const auto& name : expectedCNames()) {
        if (name == "classic_orvanta_version") continue;
        EXPECT_EQ(kExcluded.count(name), 0u) << name;
        if (kHandleAndCallbacks.count(name)) ++kinds["handle and callbacks"];
        else if (kIrregular.count(name)) ++kinds["irregular"];
        else if (name.rfind("Get_", 0) == 0) ++kinds["getters"];
        else if (name.rfind("Set_", 0) == 0) ++kinds["setters"];
        else ++kinds["operations"];
    }
    const std::map<std::string, int> specified{
        {"handle and callbacks", 4}, {"irregular", 4}, {"getters", 755}, {"setters", 560}, {"operations", 392}};
    EXPECT_EQ(kinds, specified);
    int all = 0;
    for (const auto& [kind, count] : kinds) all += count;
    EXPECT_EQ(all, 1715);
}

TEST(CExports, ABareNameLookupFindsEveryFunctionButTheExcludedMembers) {
    void* library = dlopen(ORVANTA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const auto& name : kExcluded) EXPECT_EQ(dlsym(library, name.c_str()), nullptr) << name;
    for (const char* name : {"Beep", "FNOpenSession", "Get_ECRDate", "Set_Password", "MethodSupported",
                             "setPropertyChangedCallback", "c_classic_init", "c_classic_deinit", "Get_TLVData",
                             "Set_TLVData", "FNCheckItemBarcode", "FNAcceptMarkingCode"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

}  // namespace
