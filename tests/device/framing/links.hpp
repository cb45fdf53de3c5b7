#pragma once
// The links the framing tests run over: the protocol gets a transport, the scripted peer gets
// the far end.
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/device/framing/fd_io.hpp"
#include "tests/support/scripted_peer.hpp"

namespace orvanta::test {

enum class LinkKind { SocketPair };

inline std::string linkName(LinkKind kind) {
    switch (kind) {
    case LinkKind::SocketPair: return "SocketPair";
    }
    return "?";
}

// One link: `transport` goes to the protocol; `attach` starts the peer on the other end.
class Link {
public:
    explicit Link(LinkKind kind) : kind_(kind) {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        transport_ = std::make_unique<FdIo>(fds[0], true);
        peerFd_ = fds[1];
    }
    ~Link() {
        if (peerFd_ >= 0) ::close(peerFd_);
    }

    std::unique_ptr<ventrix::IoLayer> takeTransport() { return std::move(transport_); }
    bool isNetwork() const { return true; }
    void attach(ScriptedPeer& peer) {
        peer.start(peerFd_);
        peerFd_ = -1;
    }

private:
    LinkKind kind_;
    std::unique_ptr<ventrix::IoLayer> transport_;
    int peerFd_ = -1;
};

}  // namespace orvanta::test
