// The JNI names: what javac declares for classic_orvantaJNI and what the library exports are the
// same names, and the object natives are spelled as the JNI short-name rules make them.
#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/subprocess.hpp"

namespace {

std::set<std::string> declaredNatives() {
    std::set<std::string> names;
    const std::string header = testsupport::readFile(ORVANTA_JNI_HEADER);
    const std::regex declaration(R"(JNICALL (Java_\w+))");
    for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

std::set<std::string> exportedNatives() {
    std::set<std::string> names;
    const std::string command = std::string("nm -D --defined-only '") + ORVANTA_LIBRARY_PATH + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        const auto name = text.find(" Java_");
        if (name != std::string::npos) names.insert(text.substr(name + 1, text.find_last_not_of("\r\n") - name));
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return names;
}

// The JNI short name of a static method: "Java_", the class's full name with '.' as '_', '_'
// and the method, every '_' of a name written "_1".
std::string jniShortName(const std::string& package, const std::string& cls, const std::string& method) {
    const auto escaped = [](const std::string& name) {
        std::string out;
        for (char c : name) out += c == '_' ? std::string("_1") : c == '.' ? std::string("_") : std::string(1, c);
        return out;
    };
    return "Java_" + escaped(package) + "_" + escaped(cls) + "_" + escaped(method);
}

TEST(JavaNames, TheHeaderAndTheExportsMatchBothWays) {
    const auto declared = declaredNatives();
    const auto exported = exportedNatives();
    EXPECT_GT(declared.size(), 500u);
    for (const auto& name : declared) EXPECT_EQ(exported.count(name), 1u) << "declared, not exported: " << name;
    for (const auto& name : exported) EXPECT_EQ(declared.count(name), 1u) << "exported, not declared: " << name;
}

TEST(JavaNames, TheObjectNativesFollowTheEscapingRules) {
    const auto exported = exportedNatives();
    for (const char* method : {"new_classic_interface__SWIG_0", "new_classic_interface__SWIG_1", "delete_classic_interface"})
        EXPECT_EQ(exported.count(jniShortName("zelmor.orvanta.classic_interface", "classic_orvantaJNI", method)), 1u) << method;
    // One written out whole: a '_' before a digit stays "_1" followed by the digit.
    EXPECT_EQ(jniShortName("zelmor.orvanta.classic_interface", "classic_orvantaJNI", "new_classic_interface__SWIG_0"),
              "Java_zelmor_orvanta_classic_1interface_classic_1orvantaJNI_new_1classic_1interface_1_1SWIG_10");
}

}  // namespace
