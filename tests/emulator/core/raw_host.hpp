#pragma once
// The host side of raw exchanges with the emulator: a descriptor (TCP client or the slave of
// the emulator's pseudo-terminal) and the frame arithmetic a test needs, from tests/support so
// that the tests never lean on the emulator's own framing code.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/wire_frames.hpp"

namespace emutest {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// What carries the host's bytes: a descriptor, or a TLS client.
class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
    // Bytes read (> 0), 0 when nothing came within `timeout`, -1 when the stream ended.
    virtual long readSome(std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout) = 0;
};

class RawHost {
public:
    static RawHost tcp(const std::string& host, std::uint16_t port);
    static RawHost serial(const std::string& path);
    // TLS to host:port, the certificate checked against `caFile` for `serverName`.
    static RawHost tls(const std::string& host, std::uint16_t port, const std::string& caFile,
                       const std::string& serverName);
    explicit RawHost(std::unique_ptr<ByteChannel> channel) : channel_(std::move(channel)) {}

    void send(const Bytes& bytes) const;
    // Exactly `size` bytes, or fewer when they did not come within `timeout`.
    Bytes read(std::size_t size, std::chrono::milliseconds timeout = 2000ms) const;
    // Whatever arrives until the line has been quiet for `quiet`.
    Bytes drain(std::chrono::milliseconds quiet = 150ms) const;
    // True when the emulator ended the stream within `timeout`.
    bool sawEnd(std::chrono::milliseconds timeout = 2000ms) const;

    // Byte framing: one framed answer (ACK STX LEN DATA LRC, an optional 0xFF first); returns
    // the whole frame as read.
    Bytes readV1Answer(std::chrono::milliseconds timeout = 2000ms) const;
    // Sends the request framed, reads the answer, acknowledges it and returns its DATA.
    Bytes v1Exchange(const Bytes& data) const;

    // Packet framing: one answer packet, unstuffed (LEN, SEQ, DATA, CRC).
    Bytes readV2Packet(std::chrono::milliseconds timeout = 2000ms) const;
    // Sends DATA with SEQ and returns the answer's DATA; the answer's SEQ goes to `answerSeq`.
    Bytes v2Exchange(std::uint16_t seq, const Bytes& data, std::uint16_t* answerSeq = nullptr) const;

private:
    std::unique_ptr<ByteChannel> channel_;
};

using testsupport::crc16;
using testsupport::lrc;
using testsupport::v1Frame;
using testsupport::v2Packet;

// "02 01 FC FD" -> bytes.
Bytes hex(const std::string& text);

}  // namespace emutest
