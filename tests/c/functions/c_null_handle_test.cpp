// Every C function of the catalogue given a NULL handle and a handle whose cell holds no
// object: an operation returns -1, any other function its zero, false or length 0 with nothing
// written to the buffer, and each writes exactly one error line naming itself and the reason.
// The shared library is loaded as a C program loads it, its lines caught by its own receiver.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Handle = void**;

// The library's log lines, as its receiver hands them over.
std::mutex linesMutex;
std::vector<std::string> caughtLines;

void catchLine(const char* line, std::size_t length) {
    const std::lock_guard lock(linesMutex);
    caughtLines.emplace_back(line, length);
}

std::vector<std::string> takeLines() {
    const std::lock_guard lock(linesMutex);
    return std::exchange(caughtLines, {});
}

// Loaded once for the process and kept: the first log line of the library fixes where its log
// goes, so the receiver is given before any call. That first line brings the log's start lines
// with it, which are dropped.
void* library() {
    static void* const loaded = [] {
        void* handle = dlopen(ORVANTA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return handle;
        using SetLogCallback = void (*)(void (*)(const char*, std::size_t));
        reinterpret_cast<SetLogCallback>(dlsym(handle, "setLogCallback"))(&catchLine);
        reinterpret_cast<int (*)(Handle)>(dlsym(handle, "Beep"))(nullptr);
        takeLines();
        return handle;
    }();
    return loaded;
}

template <class Function>
Function* function(const std::string& name) {
    void* symbol = dlsym(library(), name.c_str());
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function*>(symbol);
}

// The rows of a catalogue table as their tab-separated fields.
std::vector<std::vector<std::string>> catalogueRows(const char* file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(std::string(ORVANTA_CATALOGUE_SOURCE) + "/" + file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// Calls one function of a shape with the handle and checks its failure result.
using Caller = std::function<void(const std::string& name, Handle)>;

template <class R>
Caller returns(R failed) {
    return [failed](const std::string& name, Handle handle) { EXPECT_EQ(function<R(Handle)>(name)(handle), failed); };
}

template <class V>
Caller takes(V value) {
    return [value](const std::string& name, Handle handle) { function<void(Handle, V)>(name)(handle, value); };
}

// A buffer the getter must leave as it is.
template <class Byte>
Caller copiesNothing() {
    return [](const std::string& name, Handle handle) {
        std::vector<Byte> buffer(8, Byte('x'));
        EXPECT_EQ(function<std::size_t(Handle, Byte*, std::size_t)>(name)(handle, buffer.data(), buffer.size()), 0u);
        EXPECT_EQ(buffer, std::vector<Byte>(8, Byte('x')));
    };
}

const std::map<std::string, Caller> kOperations{
    {"int", returns<int>(-1)},
    {"bool", returns<bool>(false)},
    {"void_int", takes<int>(7)},
};

// By the kind a property is exposed as (an enumeration crosses as int).
const std::map<std::string, Caller> kGetters{
    {"int", returns<int>(0)},          {"enum", returns<int>(0)},
    {"uint", returns<unsigned>(0)},    {"ll", returns<long long>(0)},
    {"time", returns<long long>(0)},   {"ull", returns<unsigned long long>(0)},
    {"bool", returns<bool>(false)},    {"double", returns<double>(0)},
    {"string", copiesNothing<char>()}, {"bytes", copiesNothing<std::uint8_t>()},
};

const std::uint8_t kBytes[] = {1, 2, 3};

const std::map<std::string, Caller> kSetters{
    {"int", takes<int>(5)},
    {"enum", takes<int>(6)},
    {"uint", takes<unsigned>(5)},
    {"ll", takes<long long>(-5)},
    {"time", takes<long long>(86400)},
    {"ull", takes<unsigned long long>(5)},
    {"bool", takes<bool>(true)},
    {"double", takes<double>(2.5)},
    {"string",
     [](const std::string& name, Handle handle) { function<void(Handle, const char*, int)>(name)(handle, "abc", -1); }},
    {"bytes",
     [](const std::string& name, Handle handle) {
         function<void(Handle, const std::uint8_t*, std::size_t)>(name)(handle, kBytes, sizeof kBytes);
     }},
};

struct Call {
    std::string name;
    Caller caller;
};

// Every C function but the handle's own two and setLogCallback, with the caller of its shape.
std::vector<Call> everyFunction() {
    std::vector<Call> calls;
    for (const auto& row : catalogueRows("operations.tsv"))
        if (row.at(4) == "yes") calls.push_back({row.at(0), kOperations.at(row.at(1))});
    for (const auto& row : catalogueRows("properties.tsv")) {
        const std::string kind = row.at(3).substr(0, row.at(3).find(':'));
        const std::string& c = row.at(11);
        if (c.find("get") != std::string::npos) calls.push_back({"Get_" + row.at(0), kGetters.at(kind)});
        if (c.find("set") != std::string::npos) calls.push_back({"Set_" + row.at(0), kSetters.at(kind)});
    }
    calls.push_back({"setPropertyChangedCallback", [](const std::string& name, Handle handle) {
                         using Changed = void (*)(Handle, const char*, std::size_t);
                         function<void(Handle, Changed)>(name)(handle, [](Handle, const char*, std::size_t) {});
                     }});
    return calls;
}

struct BadHandle {
    const char* name;
    Handle handle;
    const char* reason;
};

void* emptyCell = nullptr;

class CBadHandle : public ::testing::TestWithParam<BadHandle> {};

INSTANTIATE_TEST_SUITE_P(Handles, CBadHandle,
                         ::testing::Values(BadHandle{"Null", nullptr, "null handle"},
                                           BadHandle{"EmptyCell", &emptyCell, "the handle holds no object"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CBadHandle, EveryFunctionFailsWithOneLineAndTouchesNothing) {
    ASSERT_NE(library(), nullptr) << dlerror();
    const auto calls = everyFunction();
    // Operations, irregular members, getters, setters and the callback setter of the catalogue.
    ASSERT_EQ(calls.size(), 392u + 4u + 755u + 560u + 1u);
    takeLines();
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        call.caller(call.name, GetParam().handle);
        const auto lines = takeLines();
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("[E] " + call.name + ": " + GetParam().reason), std::string::npos) << lines[0];
    }
}

TEST(CBadHandle, DeinitOfNullIsSilent) {
    ASSERT_NE(library(), nullptr) << dlerror();
    takeLines();
    function<void(Handle)>("c_classic_deinit")(nullptr);
    EXPECT_TRUE(takeLines().empty());
}

}  // namespace
