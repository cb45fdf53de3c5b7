#pragma once
// The places a test can reach the emulator: TCP on both loopback families and the
// pseudo-terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "emulator/emulator.hpp"
#include "tests/emulator/core/raw_host.hpp"

namespace emutest {

using orvanta::emulator::Emulator;
using orvanta::emulator::Endpoint;
using orvanta::emulator::EndpointKind;

struct Place {
    std::string name;
    EndpointKind kind;
    std::string host;
};

inline const Place PLACES[] = {
    {"tcp4", EndpointKind::Tcp, "127.0.0.1"},
    {"tcp6", EndpointKind::Tcp, "::1"},
    {"pty", EndpointKind::Pty, ""},
};

inline Endpoint openAt(Emulator& emulator, const Place& place) {
    return place.kind == EndpointKind::Pty ? emulator.openPty() : emulator.listenTcp(place.host);
}

inline RawHost connectTo(const Endpoint& endpoint) {
    return endpoint.kind == EndpointKind::Pty ? RawHost::serial(endpoint.path)
                                              : RawHost::tcp(endpoint.host, endpoint.port);
}

inline std::string placeName(const testing::TestParamInfo<Place>& info) { return info.param.name; }

inline void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

}  // namespace emutest
