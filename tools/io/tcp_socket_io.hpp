#pragma once
// The transport of a register reached over plain TCP: connects within the timeout, sets
// no-delay and keep-alive on every connection, and closes in order without waiting.
//
// A host is a name, an IPv4 literal or an IPv6 literal (bare or in brackets, "[::1]"). A
// transport can also adopt a socket the application already holds ("tcpfd"): only a
// connected TCP socket is adopted; any other descriptor is left alone and `open` fails.
//
// Resolving and connecting go through Boost.Asio; the transfers of a connected socket are
// plain blocking send and recv calls bounded by the time left, through the socket's own send
// and receive timeouts (set again only when the time left changes). A small exchange then
// costs one system call a transfer, as a bare blocking client's does.
//
// An interrupt from another thread shuts the connected socket down, which wakes a blocked
// send, receive or wait at once, closes a connect under way and gives up a name lookup.
#include <memory>
#include <mutex>
#include <string>

#include "tools/io/asio_layer.hpp"
#include "tools/io/name_resolver.hpp"

namespace ventrix {

class TcpSocketIO final : public ASIOLayer<boost::asio::ip::tcp::socket> {
public:
    using NativeSocket = boost::asio::ip::tcp::socket::native_handle_type;

    TcpSocketIO(const std::string& host, std::uint16_t port);
    // Takes over `socket` (closes it when the transport closes) when it is a connected TCP
    // socket; otherwise logs why and never touches it.
    explicit TcpSocketIO(NativeSocket socket);
    ~TcpSocketIO() override;

    bool isNetwork() const override;

    std::int64_t writeSome(const ConstBufferList& buffers) override;
    std::int64_t writeSome(const void* data, std::size_t size) override;
    std::int64_t readSome(const MutableBufferList& buffers) override;
    std::int64_t readSome(void* data, std::size_t size) override;
    bool writeAll(const ConstBufferList& buffers, std::size_t* done) override;
    bool writeAll(const void* data, std::size_t size, std::size_t* done) override;
    bool readAll(const MutableBufferList& buffers, std::size_t* done) override;
    bool readAll(void* data, std::size_t size, std::size_t* done) override;

    // The resolver of host names (made at the first name otherwise); for tests that stand a
    // resolver that never answers in for the system's.
    void setNameResolver(std::unique_ptr<NameResolver> resolver);

protected:
    bool doOpen() override;
    void doClose() override;
    void doInterrupt() override;

private:
    enum class Way { Receive, Send };

    bool connect();
    // The options of a connected socket, and blocking mode for the transfers; the socket is
    // then the one an interrupt shuts down.
    void setSocketOptions();
    // Moves bytes until at least `atLeast` of `size` have moved, the timeout has passed, or
    // the socket fails (logged, transport closed, -1). The count moved goes to `count`.
    std::int64_t transfer(Way way, void* data, std::size_t size, std::size_t atLeast, std::size_t* count);
    // The socket's timeout for `way`, set to `left` unless it already is.
    void limitTo(Way way, std::chrono::nanoseconds left);

    std::string host_;
    std::uint16_t port_ = 0;
    // Guards what an interrupt from another thread touches: the resolver and the descriptor
    // of the connected socket (-1: none), which must not be shut down once it is closed and
    // its number may belong to another file.
    std::mutex interruptGuard_;
    std::unique_ptr<NameResolver> resolver_;
    int connectedSocket_ = -1;
    // The send and receive timeouts the socket holds; negative: not set by us yet.
    std::chrono::microseconds sendLimit_{-1};
    std::chrono::microseconds receiveLimit_{-1};
};

}  // namespace ventrix
