#pragma once
// A loopback TLS server on mbedTLS, the peer of the TLS transport's tests and of the register
// emulator. It is not part of the driver library.
//
// The server listens on 127.0.0.1, ::1 or a given address, on a given port or on one the system picks, accepts
// any number of connections, and runs each accepted session on a thread of its own. Depending
// on its mode it shakes hands (TLS), skips TLS (plain TCP), or accepts and never answers the
// client's hello (a stalled handshake). After a handshake the session's decrypted byte stream
// goes to the user's handler; without a handler the server echoes what it reads. When the
// handler returns, the server ends the session as the chosen close style says, unless the
// handler did it first.
//
// Typical use (the emulator hands each session to its register model):
//
//     ventrix::tlsserver::TlsServerOptions options;
//     options.certFile = "server.pem";
//     options.keyFile = "server.key";
//     options.handler = [&](ventrix::tlsserver::ByteSession& session) {
//         std::uint8_t buf[256];
//         for (;;) {
//             long n = session.read(buf, sizeof buf, std::chrono::milliseconds(1000));
//             if (n == 0) return;            // the client ended the stream
//             if (n < 0) { if (session.failed()) return; continue; }   // timeout: wait on
//             session.write(buf, static_cast<std::size_t>(n));
//         }
//     };
//     ventrix::tlsserver::TlsServer server(std::move(options));
//     // connect to server.host() : server.port()
//
// Every wait of the server has a deadline; stop() (and the destructor) wakes every session,
// blocked reads included, and joins all threads. A handler must return once its reads fail.
// Writes never raise SIGPIPE when the client has gone.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ventrix::tlsserver {

// How the server ends a session: with a TLS close-notify alert before the TCP close, or with
// the bare TCP close (the client then sees the stream end without the alert).
enum class CloseStyle { CloseNotify, TcpClose };

enum class ServerMode {
    Tls,             // handshake, then the handler gets the decrypted bytes
    PlainTcp,        // no TLS at all: the handler gets the raw bytes
    StallHandshake,  // accept, swallow what the client sends, never answer
};

// One accepted connection, seen as a stream of bytes (decrypted for TLS).
class ByteSession {
public:
    virtual ~ByteSession() = default;

    // Up to `size` bytes within `timeout`. Returns the count (> 0); 0 when the client ended the
    // stream (close-notify or TCP close); -1 on a timeout (failed() stays false) or an error
    // (failed() becomes true, and every later read fails at once).
    virtual long read(std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout) = 0;

    // The whole buffer within `timeout`, or false.
    virtual bool write(const std::uint8_t* data, std::size_t size,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) = 0;

    // Bytes straight onto the socket, past TLS: lets a test send a broken record.
    virtual bool writeRaw(const std::uint8_t* data, std::size_t size) = 0;

    // Ends the session now; later reads return 0 and writes fail.
    virtual void close(CloseStyle style) = 0;

    // True once the stream has ended or broken; reads then fail at once.
    virtual bool failed() const = 0;

    // The server name the client sent in its hello (empty when it sent none, or for plain TCP).
    virtual std::string serverName() const = 0;

    virtual bool isTls() const = 0;
};

using SessionHandler = std::function<void(ByteSession&)>;

// Protocol versions a server can be limited to (the values are mbedTLS's minor numbers).
enum class TlsVersion { Tls1_0 = 1, Tls1_1 = 2, Tls1_2 = 3 };

struct TlsServerOptions {
    std::string certFile;  // PEM server certificate, optionally followed by its chain
    std::string keyFile;   // PEM private key of that certificate
    bool ipv6 = false;     // listen on ::1 instead of 127.0.0.1
    // Listen on this address instead: another loopback address such as "127.0.0.2", or "::"
    // for every address of both families. Empty: the loopback address that `ipv6` chooses.
    std::string address;
    std::uint16_t port = 0;  // 0: a port the system picks
    ServerMode mode = ServerMode::Tls;
    std::optional<TlsVersion> onlyVersion;  // offer this version alone; none: the library's range
    CloseStyle closeStyle = CloseStyle::CloseNotify;
    std::chrono::milliseconds handshakeTimeout{5000};
    SessionHandler handler;  // empty: echo until the client closes
};

// Thrown by the constructor when the certificate or key cannot be loaded or the socket cannot
// be bound.
class TlsServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TlsServer {
public:
    explicit TlsServer(TlsServerOptions options);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // The address listened on: "127.0.0.1", "::1" or the one given.
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

    // Changes how sessions that end from now on are closed.
    void setCloseStyle(CloseStyle style);

    std::size_t acceptedCount() const;
    std::size_t handshakeCount() const;        // completed handshakes
    std::size_t failedHandshakeCount() const;  // handshakes that broke off or timed out
    // The server name of each completed handshake, in order (empty entries when none was sent).
    std::vector<std::string> serverNames() const;

    // Waits until that many connections were accepted, handshakes completed, or handshakes
    // failed, or the timeout passed; true when the count was reached.
    bool waitForAccepted(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForHandshakes(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForFailedHandshakes(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until every accepted session has ended; true when none is left.
    bool waitForIdle(std::chrono::milliseconds timeout) const;

    // Stops accepting, ends every session and joins all threads. Called by the destructor.
    void stop();

    struct State;

private:
    void acceptLoop();

    TlsServerOptions options_;
    std::string host_;
    std::uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::shared_ptr<State> state_;
    std::thread acceptThread_;
};

}  // namespace ventrix::tlsserver
