#pragma once
// The transport of a register reached over plain TCP: connects within the timeout, sets
// no-delay and keep-alive on every connection, and closes in order without waiting.
//
// A host is a name, an IPv4 literal or an IPv6 literal (bare or in brackets, "[::1]"). A
// transport can also adopt a socket the application already holds ("tcpfd"): only a
// connected TCP socket is adopted; any other descriptor is left alone and `open` fails.
#include <memory>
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

    // The resolver of host names (made at the first name otherwise); for tests that stand a
    // resolver that never answers in for the system's.
    void setNameResolver(std::unique_ptr<NameResolver> resolver) { resolver_ = std::move(resolver); }

protected:
    bool doOpen() override;
    void doClose() override;

private:
    bool connect();
    void setSocketOptions();

    std::string host_;
    std::uint16_t port_ = 0;
    std::unique_ptr<NameResolver> resolver_;
};

}  // namespace ventrix
