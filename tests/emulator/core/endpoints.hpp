/*
 * Lets one test body run against several kinds of endpoint. openAt has an emulator open what a
 * Place describes, and connectTo builds a host from the Endpoint that comes back, so the port or
 * path chosen on opening need not be known beforehand. Both TLS sides draw on tlsFiles, which
 * keeps the server's certificate and the CA the host checks it with in step.
 */
#pragma once
// The places a test can reach the emulator: TCP on both loopback families and the
// pseudo-terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "emulator/emulator.hpp"
#include "tests/emulator/core/raw_host.hpp"
#include "tests/support/test_certs.hpp"

namespace emutest {

using orvanta::emulator::Emulator;
using orvanta::emulator::Endpoint;
using orvanta::emulator::EndpointKind;

struct Place {
    std::string name;
    EndpointKind kind;
    std::string host;
};

// Suites pick entries by index, PLACES[0] and PLACES[2] for instance, so a new entry belongs at
// the end.
inline const Place PLACES[] = {
    {"tcp4", EndpointKind::Tcp, "127.0.0.1"},
    {"tcp6", EndpointKind::Tcp, "::1"},
    {"pty", EndpointKind::Pty, ""},
    {"tls4", EndpointKind::Tls, "127.0.0.1"},
    {"tls6", EndpointKind::Tls, "::1"},
};

inline orvanta::emulator::TlsFiles tlsFiles() {
    const auto& certs = testsupport::TestCerts::get();
    return {certs.good().cert, certs.good().key, certs.caCert(), "localhost"};
}

inline Endpoint openAt(Emulator& emulator, const Place& place) {
    switch (place.kind) {
        case EndpointKind::Pty: return emulator.openPty();
        case EndpointKind::Tls: return emulator.listenTls(tlsFiles(), place.host == "::1");
        case EndpointKind::Tcp: break;
    }
    return emulator.listenTcp(place.host);
}

inline RawHost connectTo(const Endpoint& endpoint) {
    switch (endpoint.kind) {
        case EndpointKind::Pty: return RawHost::serial(endpoint.path);
        case EndpointKind::Tls: return RawHost::tls(endpoint.host, endpoint.port, tlsFiles().caFile, "localhost");
        case EndpointKind::Tcp: break;
    }
    return RawHost::tcp(endpoint.host, endpoint.port);
}

inline std::string placeName(const testing::TestParamInfo<Place>& info) { return info.param.name; }

inline void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

}  // namespace emutest
