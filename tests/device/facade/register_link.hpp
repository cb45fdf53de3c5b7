#pragma once
// A facade over a real link with the scripted peer playing the register, in either framing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "tests/device/framing/framing_test_support.hpp"
#include "tests/device/framing/links.hpp"
#include "tests/support/local_moment.hpp"

namespace orvanta::test {

enum class Framing { V1, V2 };

// The facade's default password on the wire.
inline constexpr std::string_view kPasswordHex = "1E 00 00 00";

class RegisterLink {
public:
    explicit RegisterLink(LinkKind kind = LinkKind::Tcp4, Framing framing = Framing::V1);

    NativeFiscalPrinter& printer() { return *printer_; }
    // Hands the facade over (to a device object, after connect); printer() is gone then.
    std::unique_ptr<NativeFiscalPrinter> takePrinter() { return std::move(printer_); }
    ScriptedPeer& peer() { return peer_; }

    // The register's side of connecting: idle in V1, the synchronisation packet in V2.
    RegisterLink& handshake();
    // One command: the request's data as it must arrive, the answer's data sent back.
    RegisterLink& exchange(std::string_view request, std::string_view answer);
    // The request arrives and the register never answers.
    RegisterLink& unanswered(std::string_view request);

    // Starts the peer and connects the facade; fails the test when the facade stays down.
    void connect();
    // "" when the register saw exactly its script.
    std::string finish() { return peer_.finish(); }

private:
    Framing framing_;
    Link link_;
    ScriptedPeer peer_;
    std::unique_ptr<NativeFiscalPrinter> printer_;
    std::uint16_t sequence_ = 0;
};

// A row of a method table: the call with literal arguments (and the checks of what it
// decoded), the request's data it must send and the canned answer's data.
struct MethodRow {
    std::string name;
    std::string request;
    std::string answer;
    std::function<void(NativeFiscalPrinter&)> callAndCheck;
};

inline std::string rowName(const ::testing::TestParamInfo<MethodRow>& info) { return info.param.name; }
inline void PrintTo(const MethodRow& row, std::ostream* out) { *out << row.name; }

// Runs one row over the byte framing on TCP and checks every byte the register saw.
void runRow(const MethodRow& row);

// Literal helpers for the tables.
Amount5 amount(std::uint64_t value);
Number6 number6(std::uint64_t value);
// The bytes of `text` as hex, padded with zero bytes to `width` when given.
std::string textHex(std::string_view text, std::size_t width = 0, char pad = '\0');
std::string zerosHex(std::size_t count);
// The password on the wire after `code`.
std::string withPassword(std::string_view code, std::string_view rest = "");
using testsupport::localMoment;

}  // namespace orvanta::test
