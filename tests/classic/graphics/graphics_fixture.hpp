#pragma once
// The graphics, barcode and font operations against the emulated register: one connected
// implementation object, its inputs written as the application writes them, and what the
// register received and printed.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "device/protocol/range_checks.hpp"
#include "tests/support/emulated_classic.hpp"

namespace orvanta::test {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;

// Behind the code and the password of a one-byte command.
inline constexpr std::size_t kArguments = 5;

// The text of the invalid-property failure naming `name`, in the process language.
inline std::string invalidPropertyText(const char* name) {
    try {
        throwInvalidProperty(name);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The connection properties among the changed ones.
inline std::vector<std::string> connectionChanges(const CallbackRecorder& recorder) {
    static const std::vector<std::string> connection{"BaudRate", "ComNumber",    "ComPath", "ConnectionURI",
                                                     "IPAddress", "ComputerName", "TCPPort"};
    std::vector<std::string> found;
    for (const auto& name : recorder.names(CallbackRecorder::Kind::Changed))
        if (std::find(connection.begin(), connection.end(), name) != connection.end()) found.push_back(name);
    return found;
}

// A file of the test's own in the temporary folder, removed with the object.
class TemporaryFile {
public:
    TemporaryFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
        : path_(std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)) {
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TemporaryFile() { std::filesystem::remove(path_); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Names the framing of a suite instantiated over both.
inline std::string framingName(const ::testing::TestParamInfo<emu::Framing>& info) {
    return info.param == emu::Framing::V1 ? "V1" : "V2";
}

class GraphicsClassic {
public:
    explicit GraphicsClassic(emu::Framing framing = emu::Framing::V1) : classic(framing) {}

    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }
    // Runs a body that must fail with the invalid-property error naming `property`, sending
    // nothing.
    void expectRefused(const char* name, void (Impl::*operation)(), const char* property) {
        SCOPED_TRACE(name);
        const auto before = classic.device().requests().size();
        EXPECT_EQ(run(name, operation), -9);
        EXPECT_EQ(impl.ResultCodeDescription.get(), invalidPropertyText(property));
        EXPECT_EQ(classic.device().requests().size(), before);
    }
    // The register's state, read or changed under its lock.
    template <class F>
    auto state(F&& f) {
        return classic.emulator().model().with([&](emu::RegisterState& s) { return f(s); });
    }
    std::vector<emu::PrintedLine> printed() {
        return state([](emu::RegisterState& s) { return s.printer.journal; });
    }
    static Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
    static std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    EmulatedClassic classic;
    Impl& impl = classic.impl();
};

}  // namespace orvanta::test
