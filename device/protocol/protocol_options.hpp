#pragma once
// The framing a connection URI asks for, with its options, and the small URI readers the
// classic implementation checks and reads back its connection settings with.
//
//   protocol=v2          the packet framing; anything else (or nothing) the byte framing
//   timeout=<ms>         the exchange timeout of either framing (default 15000)
//   ack_timeout=<ms>     the byte framing's acknowledgement timeout (default: the timeout)
//   enq_mode=1...        ENQ before every command; anything else only after a failure
//   plain_transfer=auto  switch the register to plain transfer after connecting
//   plain_transfer=on|force   plain transfer from the start
//
// Nothing here throws for a bad URI or a bad value: each falls back to its default and says
// so on the function's own diagnostic logger.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "device/protocol/printer_protocol.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/uri/connection_uri.hpp"
#include "tools/uri/create_io_layer.hpp"

namespace orvanta {

// What ProtocolV1::setEnqMode takes.
enum CheckStateType : std::uint32_t { CheckStateAuto = 0, CheckStateEnforced = 1 };

// The default host of getUriHostPort when the URI does not parse.
inline constexpr std::string_view kDefaultUriHost = "192.168.137.111";

// The framing the URI names, over `transport`, which it takes over.
std::unique_ptr<PrinterProtocol> getProtocolFromString(const std::string& uri,
                                                       std::unique_ptr<ventrix::IoLayer> transport);
std::unique_ptr<ProtocolV1> makeProtocolV1(std::unique_ptr<ventrix::IoLayer> transport);
// Timeout, ENQ mode, acknowledgement timeout and plain transfer, in this order.
void applyProtocolV1Options(const ventrix::uri::ParsedUri& uri, ProtocolV1& protocol);

// "timeout": a positive number of milliseconds, else 15000 with two error lines.
std::chrono::milliseconds getTimeout(const ventrix::uri::ParsedUri& uri);
// "ack_timeout", else `fallback`.
std::chrono::milliseconds getACKTimeout(const ventrix::uri::ParsedUri& uri, std::chrono::milliseconds fallback);
CheckStateType getCheckStateType(const ventrix::uri::ParsedUri& uri);
std::string findQueryValue(const ventrix::uri::ParsedUri& uri, std::string_view key);

bool isConnectUriValid(const std::string& uri);
// These give empty texts for a URI that does not parse.
std::string getUriScheme(const std::string& uri);
std::string getUriHostOrPath(const std::string& uri);
std::string getUriQueryValue(const std::string& uri, std::string_view key);
// The host and port of a URI; a URI that does not parse gives kDefaultUriHost and 7778.
std::pair<std::string, std::uint16_t> getUriHostPort(const std::string& uri);

}  // namespace orvanta
