#pragma once
// The register's side of a Beep over loopback TCP, for every benchmark that times one: one
// peer thread that answers command 0x13 on every connection in the given framing (the byte
// framing's first ENQ with a NAK, every later request in step), the exact request and answer
// bytes of both framings, and a command facade connected to the peer.
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "device/protocol/native_fiscal_printer.hpp"

namespace orvanta::bench {

using Bytes = std::vector<std::uint8_t>;

// The password of every Beep the peer expects in its request bytes.
inline constexpr std::uint32_t kBeepPassword = 30;

enum class Framing { V1, V2 };

extern const Bytes v1Request;
extern const Bytes v1Answer;
extern const Bytes v2Request;
extern const Bytes v2Answer;

struct Peer : LoopbackPeer {
    explicit Peer(Framing framing);
};

// A facade over its own connection to `peer`, connected, with the password of the requests.
std::unique_ptr<NativeFiscalPrinter> facadeOn(const Peer& peer, Framing framing);

}  // namespace orvanta::bench
