#pragma once
// A device object made from the URI of an in-process register emulator, as Connect makes it.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/control/control_server.hpp"
#include "emulator/emulator.hpp"

namespace orvanta::test {

namespace emu = orvanta::emulator;
using namespace std::chrono_literals;

enum class Port { Tcp, Pty };

struct Road {
    const char* name;
    emu::Framing framing;
    Port port;
};

inline std::string roadName(const ::testing::TestParamInfo<Road>& info) { return info.param.name; }

class EmulatedDevice {
public:
    explicit EmulatedDevice(emu::Framing framing = emu::Framing::V1, Port port = Port::Tcp)
        : emulator_(settings(framing)),
          endpoint_(port == Port::Pty ? emulator_.openPty() : emulator_.listenTcp()),
          uri_(endpoint_.uri + "&timeout=2000") {}

    // A new device object over the emulator, not connected.
    std::unique_ptr<ZelmorFiscalPrinter> makeDevice() const { return createFiscalPrinter(uri_); }

    emu::Emulator& emulator() { return emulator_; }
    // One line of the emulator's control channel ("fault ...", "error-text ..."), which must
    // be taken.
    void control(const std::string& line) { EXPECT_EQ(emu::ControlCommands(emulator_).execute(line), "OK\n") << line; }
    const std::string& uri() const { return uri_; }

    // A field of the register's tables as it holds it now: a number field's value, a text
    // field's text in UTF-8.
    std::uint64_t tableNumber(std::uint8_t table, std::uint16_t row, std::uint8_t field) {
        return emulator_.model().with([&](emu::RegisterState& s) { return s.settings.tables.number(table, row, field); });
    }
    std::string tableText(std::uint8_t table, std::uint16_t row, std::uint8_t field) {
        return emulator_.model().with([&](emu::RegisterState& s) { return s.settings.tables.text(table, row, field); });
    }

    // The requests of the `index`-th connection (a pseudo-terminal has one journal for all);
    // without an index, those of the connection `startAt` named, from where it started.
    std::vector<emu::RequestRecord> requests(std::optional<std::size_t> index = std::nullopt) const {
        auto all = allRequests(index.value_or(current_));
        const auto hidden = hidden_.find(index.value_or(current_));
        if (hidden != hidden_.end())
            all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(hidden->second, all.size())));
        return all;
    }
    std::vector<emu::RequestRecord> allRequests(std::size_t index = 0) const {
        const auto journal = emulator_.waitForJournal(index, 1s);
        return journal ? journal->requests() : std::vector<emu::RequestRecord>{};
    }
    // From here on `requests` reads the `index`-th connection and leaves out what it carried
    // so far, so that a test sees only its own commands after a fixture has set things up.
    void startAt(std::size_t index) {
        current_ = index;
        hidden_[index] = allRequests(index).size();
    }
    // The command codes of `requests`, in order.
    std::vector<std::uint16_t> codes(std::optional<std::size_t> index = std::nullopt) const {
        std::vector<std::uint16_t> found;
        for (auto& r : requests(index)) found.push_back(r.code);
        return found;
    }
    std::vector<emu::RequestRecord> requestsOf(std::uint16_t code, std::optional<std::size_t> index = std::nullopt) const {
        std::vector<emu::RequestRecord> found;
        for (auto& r : requests(index))
            if (r.code == code) found.push_back(r);
        return found;
    }

private:
    static emu::EmulatorSettings settings(emu::Framing framing) {
        emu::EmulatorSettings s;
        s.framing = framing;
        return s;
    }

    emu::Emulator emulator_;
    emu::Endpoint endpoint_;
    std::string uri_;
    std::size_t current_ = 0;
    std::map<std::size_t, std::size_t> hidden_;
};

}  // namespace orvanta::test
