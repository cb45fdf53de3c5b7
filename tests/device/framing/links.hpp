#pragma once
// The real links the framing tests run over: TCP on 127.0.0.1 and ::1, and a pseudo-terminal
// playing a serial port. The protocol gets the transport; the scripted peer gets the far end.
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/loopback.hpp"
#include "tests/support/pty_pair.hpp"
#include "tests/support/scripted_peer.hpp"
#include "tools/io/serial_io.hpp"
#include "tools/io/tcp_socket_io.hpp"

namespace orvanta::test {

enum class LinkKind { Tcp4, Tcp6, Serial };

inline std::string linkName(LinkKind kind) {
    switch (kind) {
    case LinkKind::Tcp4: return "Tcp4";
    case LinkKind::Tcp6: return "Tcp6";
    case LinkKind::Serial: return "Serial";
    }
    return "?";
}

class Link {
public:
    explicit Link(LinkKind kind) : kind_(kind) {
        if (kind == LinkKind::Serial) {
            pty_ = std::make_unique<testsupport::PtyPair>();
            transport_ = std::make_unique<ventrix::SerialIO>(pty_->slavePath(), 115200, 8, ventrix::SerialIO::OneStop,
                                                             ventrix::SerialIO::NoParity,
                                                             ventrix::SerialIO::NoFlowControl);
        } else {
            listener_ = std::make_unique<testsupport::LoopbackListener>(
                kind == LinkKind::Tcp4 ? testsupport::Family::V4 : testsupport::Family::V6);
            transport_ = std::make_unique<ventrix::TcpSocketIO>(listener_->host(), listener_->port());
        }
    }

    std::unique_ptr<ventrix::IoLayer> takeTransport() { return std::move(transport_); }
    bool isSerial() const { return kind_ == LinkKind::Serial; }

    // Starts the peer on the far end: the master side of the pseudo-terminal, or the
    // connection the protocol makes when it opens its transport.
    void attach(ScriptedPeer& peer) {
        if (pty_) {
            peer.start(::dup(pty_->master()));
        } else {
            peer.start([listener = listener_.get()] {
                auto socket = listener->accept(std::chrono::milliseconds(5000));
                return socket ? socket->release() : -1;
            });
        }
    }

private:
    LinkKind kind_;
    std::unique_ptr<testsupport::PtyPair> pty_;
    std::unique_ptr<testsupport::LoopbackListener> listener_;
    std::unique_ptr<ventrix::IoLayer> transport_;
};

inline const auto allLinks = ::testing::Values(LinkKind::Tcp4, LinkKind::Tcp6, LinkKind::Serial);

}  // namespace orvanta::test
