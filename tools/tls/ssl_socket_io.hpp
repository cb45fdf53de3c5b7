#pragma once
// The TLS client transport ("ssl://" and "tls://" URIs), on mbedTLS.
//
// Opening connects over TCP, shakes hands in TLS 1.2 (a server that offers only an older
// version is refused) and checks the server's certificate against a file of CA certificates
// (PEM or DER) and against the expected name: `cnHost`, or the host when `cnHost` is empty.
// A host name (or `cnHost`) is matched with the certificate's DNS names, or its common name when
// it has none; a host written as an IPv4 or IPv6 address, with no `cnHost`, only with the
// certificate's IP-address entries. With `verify` false a failed check only warns. The name is
// also sent as the server-name extension.
//
// Everything runs on the calling thread and is bounded by the transport timeout: the connect
// and the handshake together by one open deadline, each read and each write by its own. A peer
// that has gone never raises SIGPIPE; the write fails with -1. A peer's close-notify or TCP
// close, and any read error other than a timeout, close the transport; a timeout leaves it
// open. A later open connects and shakes hands anew.
#include <cstdint>
#include <memory>
#include <string>

#include "tools/io/io_layer.hpp"
#include "tools/io/name_resolver.hpp"

namespace ventrix {

class SslSocketIO : public IoLayer {
public:
    SslSocketIO(const std::string& host, std::uint16_t port, const std::string& caPath, bool verify,
                std::string cnHost);
    ~SslSocketIO() override;

    bool isNetwork() const override { return true; }

    using IoLayer::readSome;
    using IoLayer::writeSome;
    std::int64_t writeSome(const void* data, std::size_t size) override;
    std::int64_t readSome(void* data, std::size_t size) override;

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    const std::string& caPath() const { return caPath_; }
    bool verify() const { return verify_; }
    const std::string& cnHost() const { return cnHost_; }

    // The resolver of host names (made at the first name otherwise); for tests that stand a
    // resolver that never answers in for the system's.
    void setNameResolver(std::unique_ptr<NameResolver> resolver) { resolver_ = std::move(resolver); }

    struct Session;

protected:
    bool doOpen() override;
    void doClose() override;
    bool doClearInput() override { return false; }
    // Decrypted bytes held by the TLS library, or a record waiting on the socket.
    bool doHasInput() override;

private:
    // Connects within the session's deadline; on failure `reason` says why.
    bool connectSocket(Session& session, std::string& reason);
    // The addresses to try: a literal as it is, a name as the resolver answers within the
    // session's deadline. None when it does not resolve, with `reason` saying why.
    NameResolver::Endpoints addressesOf(const std::string& host, const Session& session, std::string& reason);

    bool connected_ = false;
    std::string host_;
    std::uint16_t port_;
    std::string caPath_;
    bool verify_;
    std::string cnHost_;
    std::unique_ptr<Session> session_;  // the mbedTLS objects, alive while connected
    std::unique_ptr<NameResolver> resolver_;
};

}  // namespace ventrix
