// FindDevice on serial ports, against the emulator on pseudo-terminals: the port list comes
// through the implementation object's seam, so the search tries only the test's own ports.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "emulator/emulator.hpp"
#include "tests/classic/graphics/graphics_fixture.hpp"
#include "tests/support/pty_pair.hpp"

namespace orvanta::test {
namespace {

int run(Impl& impl, const char* name, void (Impl::*operation)()) {
    return impl.runOperation(name, [&] { (impl.*operation)(); });
}

// A folder of the test's own whose path holds no digit, for port names whose digits matter.
class PortLinks {
public:
    PortLinks() {
        std::string name = "orvanta-find-device-";
        std::mt19937 random(std::random_device{}());
        for (int i = 0; i < 12; ++i) name.push_back(static_cast<char>('a' + random() % 26));
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directory(dir_);
    }
    ~PortLinks() { std::filesystem::remove_all(dir_); }
    // A link named `name` to the device at `target`.
    std::string link(const std::string& name, const std::string& target) {
        const auto path = dir_ / name;
        std::filesystem::create_symlink(target, path);
        return path.string();
    }

private:
    std::filesystem::path dir_;
};

std::string digitsOf(const std::string& path) { return path.substr(path.find_first_of("0123456789")); }

TEST(FindDeviceSerial, FindsTheRegisterAtItsSpeedAndConnectsOverTheRebuiltUri) {
    emu::EmulatorSettings settings;
    settings.ptyBaud = 57600;
    emu::Emulator emulator(settings);
    const auto pty = emulator.openPty();
    Impl impl("find_serial");
    impl.serialPorts = [&] { return std::vector<std::string>{pty.path}; };
    CallbackRecorder recorder;
    recorder.attach(impl);
    ASSERT_EQ(run(impl, "FindDevice", &Impl::FindDevice), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.BaudRate.get(), 5);
    EXPECT_EQ(impl.ComPath.get(), pty.path);
    EXPECT_EQ(impl.ComNumber.get(), std::stoi(digitsOf(pty.path)));
    const auto changed = recorder.names(CallbackRecorder::Kind::Changed);
    EXPECT_EQ(std::count(changed.begin(), changed.end(), "ConnectionURI"), 1);
    EXPECT_EQ(impl.ConnectionURI.get().rfind("serial://" + pty.path + "?", 0), 0u) << impl.ConnectionURI.get();
    EXPECT_NE(impl.ConnectionURI.get().find("baudrate=57600"), std::string::npos);
    ASSERT_EQ(run(impl, "Connect", &Impl::Connect), 0) << impl.ResultCodeDescription.get();
    EXPECT_TRUE(impl.Connected.get());
}

// The port's number starts at its name's first digit; a full path goes into the URI and parses
// back to itself.
TEST(FindDeviceSerial, APortPathGivesItsNumberAndParsesBack) {
    emu::Emulator emulator;
    const auto pty = emulator.openPty();
    PortLinks links;
    const std::string port = links.link("ttyUSB0", pty.path);
    Impl impl("find_usb");
    impl.serialPorts = [&] { return std::vector<std::string>{port}; };
    ASSERT_EQ(run(impl, "FindDevice", &Impl::FindDevice), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.ComNumber.get(), 0);
    EXPECT_EQ(impl.ComPath.get(), port);
    EXPECT_EQ(impl.BaudRate.get(), 6);
    const std::string uri = impl.ConnectionURI.get();
    EXPECT_EQ(uri.rfind("serial://" + port + "?", 0), 0u) << uri;
    impl.ComPath.set("elsewhere");
    impl.Set_ConnectionURI(uri);
    EXPECT_EQ(impl.ComPath.get(), port);
}

// Nothing answers, or the port's digits do not fit 32 bits: no property changes.
TEST(FindDeviceSerial, NothingChangesWithoutAUsableRegister) {
    emu::Emulator emulator;
    const auto pty = emulator.openPty();
    PortLinks links;
    const std::string huge = links.link("ttyS99999999999", pty.path);
    testsupport::PtyPair silent;
    struct Case {
        std::string port;
        int result;
    };
    for (const Case& c : {Case{silent.slavePath(), 0}, Case{huge, -8}}) {
        SCOPED_TRACE(c.port);
        Impl impl("find_nothing");
        impl.serialPorts = [&] { return std::vector<std::string>{c.port}; };
        CallbackRecorder recorder;
        recorder.attach(impl);
        EXPECT_EQ(run(impl, "FindDevice", &Impl::FindDevice), c.result);
        EXPECT_EQ(connectionChanges(recorder), std::vector<std::string>{});
        EXPECT_EQ(impl.BaudRate.get(), 1);
        EXPECT_EQ(impl.ComPath.get(), "COM0");
    }
}

}  // namespace
}  // namespace orvanta::test
