/*
 * Accepts TCP connections on one thread and runs each on a worker thread, where a session object
 * hands the handler a byte stream, either raw or decrypted by mbedTLS. Session sockets are
 * non-blocking, so their waits go through poll against a deadline. Counters, live sockets and
 * workers sit in one State behind one mutex, and changes to the counts signal the condition
 * variable that the public wait methods sleep on. To stop, the server sets a flag, shuts the live
 * sockets down, wakes the accept thread through a pipe and joins the threads, in that order.
 */
#include "tools/tlsserver/tls_server.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

namespace ventrix::tlsserver {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Shared by the accept thread, the workers and the callers' threads. The mutex guards the plain
// fields; it is mutable so that the const isStopping() can lock it.
struct TlsServer::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    CloseStyle closeStyle = CloseStyle::CloseNotify;
    std::size_t accepted = 0;
    std::size_t handshakes = 0;
    std::size_t failedHandshakes = 0;
    // Raised by the accept thread and lowered by the worker as its last act, after the session's
    // socket is closed.
    std::size_t active = 0;
    std::vector<std::string> serverNames;
    std::vector<int> liveFds;  // shut down by stop() so that blocked waits wake

    // The worker's thread holds a reference to its own entry, so entries must not move. A
    // std::list keeps their addresses stable while others are added or removed.
    struct Worker {
        std::thread thread;
        // Set under the mutex when the worker has nothing left to do; the accept thread then joins
        // and drops the entry.
        std::atomic<bool> done{false};
    };
    std::list<Worker> workers;

    bool isStopping() const {
        std::lock_guard lock(mutex);
        return stopping;
    }
};

namespace {

std::string mbedtlsText(int code) {
    char buf[200];
    mbedtls_strerror(code, buf, sizeof buf);
    return buf;
}

// Clamps the time left to what poll can take. A deadline 250 ms in the past gives -250, which
// becomes 0, so poll only checks and returns; a negative value would make it wait forever. The
// cast drops fractions, so 0.7 ms left also becomes 0.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000 * 1000));
}

// Yes means that the next recv or send will not block, not that it will succeed: errors and
// hang-ups count as Yes and show up in that call.
enum class Ready { Yes, Timeout, Closed };

// Waits for the socket within the deadline. A socket shut down by stop() reports ready, and
// the following recv or send sees the end of the stream.
Ready waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, remainingMs(deadline));
        if (rc > 0) return (p.revents & POLLNVAL) ? Ready::Closed : Ready::Yes;
        if (rc == 0) return Ready::Timeout;
        // After a signal the loop polls again with the time left recomputed, so interruptions do
        // not stretch the deadline.
        if (errno != EINTR) return Ready::Closed;
    }
}

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The socket part shared by both kinds of session; it unregisters and closes the socket.
class SocketSession : public ByteSession {
public:
    SocketSession(int fd, TlsServer::State& state) : fd_(fd), state_(state) {}
    ~SocketSession() override { closeSocket(); }

    bool failed() const override { return ended_; }

    // Sends with one 5 second deadline for the whole buffer, not per chunk. It looks only at the
    // socket, not at ended_, and a failure leaves ended_ as it was.
    bool writeRaw(const std::uint8_t* data, std::size_t size) override {
        auto deadline = Clock::now() + milliseconds(5000);
        std::size_t done = 0;
        while (done < size && fd_ >= 0) {
            if (waitFor(fd_, POLLOUT, deadline) != Ready::Yes) return false;
            ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (errno != EAGAIN && errno != EINTR) {
                return false;
            }
        }
        return done == size;
    }

protected:
    // Can be called repeatedly: close() and the destructor both come here, and the second call
    // finds fd_ at -1. Unregistering and closing under one lock matters, because stop() walks
    // liveFds under the same lock and could otherwise shut down a descriptor number the system had
    // already given to something else.
    void closeSocket() {
        std::lock_guard lock(state_.mutex);
        if (fd_ < 0) return;
        auto& fds = state_.liveFds;
        fds.erase(std::remove(fds.begin(), fds.end(), fd_), fds.end());
        ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    // Once true it stays true: reads return 0 and writes false without touching the socket.
    bool ended_ = false;
    TlsServer::State& state_;
};

class PlainSession final : public SocketSession {
public:
    using SocketSession::SocketSession;

    // The size must be above zero, since a recv of zero bytes returns 0 and would be taken for the
    // end of the stream.
    long read(std::uint8_t* data, std::size_t size, milliseconds timeout) override {
        if (ended_) return 0;
        auto deadline = Clock::now() + timeout;
        for (;;) {
            Ready r = waitFor(fd_, POLLIN, deadline);
            if (r == Ready::Timeout) return -1;
            if (r == Ready::Closed) return fail();
            ssize_t n = ::recv(fd_, data, size, 0);
            if (n > 0) return n;
            if (n == 0) {
                ended_ = true;
                return 0;
            }
            // EAGAIN can follow a successful poll, so it leads to another wait within the same
            // deadline instead of an error.
            if (errno != EAGAIN && errno != EINTR) return fail();
        }
    }

    bool write(const std::uint8_t* data, std::size_t size, milliseconds timeout) override {
        if (ended_) return false;
        auto deadline = Clock::now() + timeout;
        std::size_t done = 0;
        while (done < size) {
            // A timeout returns false but leaves the session open, and part of the buffer may
            // already have been sent.
            if (waitFor(fd_, POLLOUT, deadline) != Ready::Yes) return false;
            ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (errno != EAGAIN && errno != EINTR) {
                fail();
                return false;
            }
        }
        return true;
    }

    // Plain TCP has no closing alert, so both styles come down to closing the socket.
    void close(CloseStyle) override {
        ended_ = true;
        closeSocket();
    }

    std::string serverName() const override { return {}; }
    bool isTls() const override { return false; }

private:
    long fail() {
        ended_ = true;
        return -1;
    }
};

class TlsSession final : public SocketSession {
public:
    // Initialises every mbedTLS context up front, so that the destructor can free them all even
    // when handshake() gives up after its first step.
    TlsSession(int fd, TlsServer::State& state) : SocketSession(fd, state) {
        mbedtls_ssl_init(&ssl_);
        mbedtls_ssl_config_init(&conf_);
        mbedtls_x509_crt_init(&cert_);
        mbedtls_pk_init(&key_);
        mbedtls_ctr_drbg_init(&drbg_);
        mbedtls_entropy_init(&entropy_);
    }

    ~TlsSession() override {
        mbedtls_ssl_free(&ssl_);
        mbedtls_ssl_config_free(&conf_);
        mbedtls_x509_crt_free(&cert_);
        mbedtls_pk_free(&key_);
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }

    // Loads the certificate and shakes hands; false when the handshake broke off.
    bool handshake(const TlsServerOptions& options) {
        static const char personal[] = "tls-test-peer";
        // Seeds this session's own random generator; each session has one, so threads share no
        // generator state. The minus one leaves out the terminating zero, giving 13 bytes of the
        // 14 in the array.
        if (mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_,
                                  reinterpret_cast<const unsigned char*>(personal), sizeof personal - 1) != 0)
            return false;
        // A positive result means that some certificates in the file did not parse. Comparing with
        // zero rejects such a partly read chain too.
        if (mbedtls_x509_crt_parse_file(&cert_, options.certFile.c_str()) != 0) return false;
        if (mbedtls_pk_parse_keyfile(&key_, options.keyFile.c_str(), nullptr) != 0) return false;
        if (mbedtls_ssl_config_defaults(&conf_, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                        MBEDTLS_SSL_PRESET_DEFAULT) != 0)
            return false;
        // Setting the lowest and highest version to the same number leaves only that one. Tls1_2,
        // for example, has the value 3, so both limits become minor version 3.
        if (options.onlyVersion) {
            const int minor = static_cast<int>(*options.onlyVersion);
            mbedtls_ssl_conf_min_version(&conf_, MBEDTLS_SSL_MAJOR_VERSION_3, minor);
            mbedtls_ssl_conf_max_version(&conf_, MBEDTLS_SSL_MAJOR_VERSION_3, minor);
        }
        mbedtls_ssl_conf_rng(&conf_, mbedtls_ctr_drbg_random, &drbg_);
        if (mbedtls_ssl_conf_own_cert(&conf_, &cert_, &key_) != 0) return false;
        mbedtls_ssl_conf_sni(&conf_, &TlsSession::onServerName, this);
        // The ssl context keeps a pointer to conf_, and conf_ keeps pointers to the certificate,
        // key and generator. All are members, so they live as long as the session.
        if (mbedtls_ssl_setup(&ssl_, &conf_) != 0) return false;
        mbedtls_ssl_set_bio(&ssl_, this, &TlsSession::sendCb, &TlsSession::recvCb, nullptr);

        // Starts the clock only after the files are loaded, and covers the whole handshake rather
        // than each message.
        deadline_ = Clock::now() + options.handshakeTimeout;
        for (;;) {
            int rc = mbedtls_ssl_handshake(&ssl_);
            if (rc == 0) return true;
            if (rc != MBEDTLS_ERR_SSL_WANT_READ && rc != MBEDTLS_ERR_SSL_WANT_WRITE) return false;
            // A "want" result does not always mean that time ran out, so the loop tries again
            // until the deadline or a stop.
            if (Clock::now() >= deadline_ || state_.isStopping()) return false;
        }
    }

    long read(std::uint8_t* data, std::size_t size, milliseconds timeout) override {
        if (ended_) return 0;
        deadline_ = Clock::now() + timeout;
        for (;;) {
            int rc = mbedtls_ssl_read(&ssl_, data, size);
            if (rc > 0) return rc;
            // Zero means that the TCP stream ended without a close-notify alert.
            if (rc == 0) {
                ended_ = true;
                return 0;
            }
            if (rc == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
                // Answers the client's alert with one of our own before closing. This also sets
                // ended_, so the later close in runSession sends nothing more.
                close(CloseStyle::CloseNotify);
                return 0;
            }
            if (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) {
                if (peerGone_) return fail();
                // Returns -1 with ended_ still false, which is how the caller tells a timeout from
                // a failure. Before the deadline, a "want" can come from a record that carried no
                // application data, so reading goes on.
                if (Clock::now() >= deadline_) return -1;
                continue;
            }
            return fail();
        }
    }

    // mbedTLS may take less than it is given, so the loop advances by what was accepted. After a
    // "want" result the call must be repeated with the same arguments, which holds because done
    // has not changed.
    bool write(const std::uint8_t* data, std::size_t size, milliseconds timeout) override {
        if (ended_) return false;
        deadline_ = Clock::now() + timeout;
        std::size_t done = 0;
        while (done < size) {
            int rc = mbedtls_ssl_write(&ssl_, data + done, size - done);
            if (rc > 0) {
                done += static_cast<std::size_t>(rc);
            } else if ((rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) && !peerGone_ &&
                       Clock::now() < deadline_) {
                continue;
            } else {
                // Unlike in PlainSession, a timeout here ends the session: a record may be half
                // sent, and nothing else could follow it properly.
                fail();
                return false;
            }
        }
        return true;
    }

    // Sends the alert only on a session that has not ended, and spends at most about a second on
    // it, so a client that stops reading cannot hold up the close.
    void close(CloseStyle style) override {
        if (fd_ >= 0 && !ended_ && style == CloseStyle::CloseNotify) {
            deadline_ = Clock::now() + milliseconds(1000);
            int rc;
            do {
                rc = mbedtls_ssl_close_notify(&ssl_);
            } while ((rc == MBEDTLS_ERR_SSL_WANT_WRITE || rc == MBEDTLS_ERR_SSL_WANT_READ) && !peerGone_ &&
                     Clock::now() < deadline_);
        }
        ended_ = true;
        closeSocket();
    }

    std::string serverName() const override { return serverName_; }
    bool isTls() const override { return true; }

private:
    long fail() {
        ended_ = true;
        return -1;
    }

    // Called during the handshake only if the client sent a name. The name has no terminating
    // zero, hence the explicit length. Returning 0 accepts any name, and the one configured
    // certificate is used.
    static int onServerName(void* self, mbedtls_ssl_context*, const unsigned char* name, std::size_t len) {
        static_cast<TlsSession*>(self)->serverName_.assign(reinterpret_cast<const char*>(name), len);
        return 0;
    }

    // The socket is non-blocking; both callbacks wait for it within the current deadline and
    // answer "want" when the deadline passes, which the loops above turn into a timeout.
    static int sendCb(void* ctx, const unsigned char* buf, std::size_t len) {
        auto* self = static_cast<TlsSession*>(ctx);
        // The socket is already closed here, so the callback reports an error instead of using
        // descriptor -1.
        if (self->fd_ < 0) return MBEDTLS_ERR_NET_INVALID_CONTEXT;
        for (;;) {
            ssize_t n = ::send(self->fd_, buf, len, MSG_NOSIGNAL);
            if (n >= 0) return static_cast<int>(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN) {
                self->peerGone_ = true;
                return MBEDTLS_ERR_NET_CONN_RESET;
            }
            Ready r = waitFor(self->fd_, POLLOUT, self->deadline_);
            if (r == Ready::Timeout) return MBEDTLS_ERR_SSL_WANT_WRITE;
            if (r == Ready::Closed) return MBEDTLS_ERR_NET_CONN_RESET;
        }
    }

    static int recvCb(void* ctx, unsigned char* buf, std::size_t len) {
        auto* self = static_cast<TlsSession*>(ctx);
        if (self->fd_ < 0) return MBEDTLS_ERR_NET_INVALID_CONTEXT;
        for (;;) {
            ssize_t n = ::recv(self->fd_, buf, len, 0);
            // Zero is passed on as it is; mbedTLS takes it as the end of the stream. This is also
            // how a session blocked here notices stop().
            if (n >= 0) return static_cast<int>(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN) {
                self->peerGone_ = true;
                return MBEDTLS_ERR_NET_CONN_RESET;
            }
            Ready r = waitFor(self->fd_, POLLIN, self->deadline_);
            if (r == Ready::Timeout) return MBEDTLS_ERR_SSL_WANT_READ;
            if (r == Ready::Closed) return MBEDTLS_ERR_NET_CONN_RESET;
        }
    }

    mbedtls_ssl_context ssl_;
    mbedtls_ssl_config conf_;
    mbedtls_x509_crt cert_;
    mbedtls_pk_context key_;
    mbedtls_ctr_drbg_context drbg_;
    mbedtls_entropy_context entropy_;
    // The callbacks get no timeout of their own, so each operation must set this before it calls
    // into mbedTLS.
    Clock::time_point deadline_{};
    // Set on a hard socket error, so that the retry loops give up before their deadline.
    bool peerGone_ = false;
    std::string serverName_;
};

// The one second timeout is not an idle limit: a silent client just leads to another read, and
// only an ended stream or a failed write leaves the loop.
void echo(ByteSession& session) {
    std::uint8_t buf[4096];
    for (;;) {
        long n = session.read(buf, sizeof buf, milliseconds(1000));
        if (n == 0) return;
        if (n < 0) {
            if (session.failed()) return;
            continue;
        }
        if (!session.write(buf, static_cast<std::size_t>(n))) return;
    }
}

// Swallows the client's bytes and never answers, until the client goes or the server stops.
void stall(int fd, TlsServer::State& state) {
    std::uint8_t buf[4096];
    while (!state.isStopping()) {
        // Waits in slices of 200 ms so that the stopping flag is looked at regularly.
        Ready r = waitFor(fd, POLLIN, Clock::now() + milliseconds(200));
        if (r == Ready::Closed) return;
        if (r == Ready::Timeout) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
}

// Loads both files only to report errors from the constructor, then throws the results away. Each
// TLS session parses the files again, so they must stay readable while the server runs. Both
// contexts are freed before either throw.
void checkFiles(const TlsServerOptions& options) {
    mbedtls_x509_crt cert;
    mbedtls_pk_context key;
    mbedtls_x509_crt_init(&cert);
    mbedtls_pk_init(&key);
    int certRc = mbedtls_x509_crt_parse_file(&cert, options.certFile.c_str());
    int keyRc = mbedtls_pk_parse_keyfile(&key, options.keyFile.c_str(), nullptr);
    mbedtls_x509_crt_free(&cert);
    mbedtls_pk_free(&key);
    if (certRc != 0) throw TlsServerError("cannot load certificate " + options.certFile + ": " + mbedtlsText(certRc));
    if (keyRc != 0) throw TlsServerError("cannot load key " + options.keyFile + ": " + mbedtlsText(keyRc));
}

// A handler that throws ends its session, not the process.
void runHandler(const SessionHandler& handler, ByteSession& session) {
    // An exception leaving a thread's function would terminate the program. Swallowing it here
    // lets runSession go on and close the session as usual.
    try {
        handler(session);
    } catch (...) {
    }
}

// Runs one connection from start to end on its worker thread and owns fd: on every path a session
// object closes and unregisters it.
void runSession(int fd, const TlsServerOptions& options, TlsServer::State& state) {
    if (options.mode == ServerMode::StallHandshake) {
        stall(fd, state);
        PlainSession(fd, state).close(CloseStyle::TcpClose);
        return;
    }
    // Read when the session ends, not when it starts, so setCloseStyle() also affects sessions
    // already running.
    auto closeStyle = [&state] {
        std::lock_guard lock(state.mutex);
        return state.closeStyle;
    };
    auto count = [&state](auto&& update) {
        std::lock_guard lock(state.mutex);
        update();
        state.changed.notify_all();
    };
    // The conditional makes a temporary, so each session calls its own copy of the handler, kept
    // alive by the reference. What the handler captures by reference is still shared between
    // sessions running at the same time.
    const SessionHandler& handler = options.handler ? options.handler : SessionHandler(echo);
    if (options.mode == ServerMode::PlainTcp) {
        PlainSession session(fd, state);
        runHandler(handler, session);
        session.close(closeStyle());
        return;
    }
    TlsSession session(fd, state);
    if (!session.handshake(options)) {
        // Counted before the socket is closed, so a caller woken by this count may still find the
        // session active.
        count([&] { ++state.failedHandshakes; });
        session.close(CloseStyle::TcpClose);
        return;
    }
    // The count and the name change under one lock, so the list has one entry per completed
    // handshake. Both are visible before the handler starts.
    count([&] {
        ++state.handshakes;
        state.serverNames.push_back(session.serverName());
    });
    runHandler(handler, session);
    session.close(closeStyle());
}

}  // namespace

// If the constructor throws, the destructor does not run, so the error paths after socket() close
// the descriptors themselves.
TlsServer::TlsServer(TlsServerOptions options) : options_(std::move(options)), state_(std::make_shared<State>()) {
    state_->closeStyle = options_.closeStyle;
    if (options_.mode == ServerMode::Tls) checkFiles(options_);

    host_ = !options_.address.empty() ? options_.address : options_.ipv6 ? "::1" : "127.0.0.1";
    sockaddr_storage addr{};
    socklen_t len;
    auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
    // Tries the text as IPv4, then as IPv6: "::1" fails the first and passes the second. There is
    // no name lookup, so "localhost" is rejected.
    if (::inet_pton(AF_INET, host_.c_str(), &a4->sin_addr) == 1) {
        a4->sin_family = AF_INET;
        a4->sin_port = htons(options_.port);
        len = sizeof *a4;
    } else if (::inet_pton(AF_INET6, host_.c_str(), &a6->sin6_addr) == 1) {
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(options_.port);
        len = sizeof *a6;
    } else {
        throw TlsServerError("cannot listen on " + host_ + ": not an address");
    }
    listenFd_ = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw TlsServerError(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (addr.ss_family == AF_INET6) {
        // "::" takes IPv4 clients too.
        int zero = 0;
        ::setsockopt(listenFd_, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    }
    // getsockname overwrites addr with the bound address, which is how a requested port 0 turns
    // into the real port below.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // Copies the message before close(), which may change errno.
        std::string why = std::strerror(errno);
        ::close(listenFd_);
        throw TlsServerError("cannot listen on " + host_ + ": " + why);
    }
    port_ = ntohs(addr.ss_family == AF_INET6 ? a6->sin6_port : a4->sin_port);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        throw TlsServerError(std::string("pipe: ") + std::strerror(errno));
    }
    // Started last, because the loop uses the listening socket, the pipe and the state at once.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

TlsServer::~TlsServer() { stop(); }

void TlsServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before accepting, so a stop wins over a connection that is waiting at the same
        // time.
        if (fds[1].revents != 0) return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        setNonBlocking(fd);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        std::lock_guard lock(state_->mutex);
        // stop() may have run between the accept and this lock. It has then already gone through
        // liveFds and would miss this socket, so the socket is dropped here.
        if (state_->stopping) {
            ::close(fd);
            return;
        }
        ++state_->accepted;
        ++state_->active;
        state_->liveFds.push_back(fd);
        state_->changed.notify_all();
        // Finished threads are joined when the next connection arrives, or else by stop(). Joining
        // under the mutex does not deadlock: done is set while holding it, so a worker seen as
        // done has already released it.
        state_->workers.remove_if([](State::Worker& w) {
            if (!w.done) return false;
            w.thread.join();
            return true;
        });
        auto& worker = state_->workers.emplace_back();
        State* state = state_.get();
        // The raw pointers stay valid because stop() joins the workers before the server goes
        // away. The mutex is held while the thread is assigned, so the worker cannot report itself
        // done before its entry is complete.
        worker.thread = std::thread([fd, state, &worker, this] {
            runSession(fd, options_, *state);
            std::lock_guard lock(state->mutex);
            --state->active;
            worker.done = true;
            state->changed.notify_all();
        });
    }
}

void TlsServer::setCloseStyle(CloseStyle style) {
    std::lock_guard lock(state_->mutex);
    state_->closeStyle = style;
}

std::size_t TlsServer::acceptedCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->accepted;
}

std::size_t TlsServer::handshakeCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->handshakes;
}

std::size_t TlsServer::failedHandshakeCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->failedHandshakes;
}

// Returns a copy, since workers may append to the list as soon as the lock is released.
std::vector<std::string> TlsServer::serverNames() const {
    std::lock_guard lock(state_->mutex);
    return state_->serverNames;
}

// The count is a total since the start, not a number of new connections. The condition is tested
// before sleeping, so a count already reached returns true at once.
bool TlsServer::waitForAccepted(std::size_t count, milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->accepted >= count; });
}

bool TlsServer::waitForHandshakes(std::size_t count, milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->handshakes >= count; });
}

bool TlsServer::waitForFailedHandshakes(std::size_t count, milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->failedHandshakes >= count; });
}

// Also true before the first connection. Wait for the accept first to be sure that a given session
// is covered; both counts rise under the same lock.
bool TlsServer::waitForIdle(milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->active == 0; });
}

// A second call returns at once, because the accept thread is no longer joinable. It must not be
// called from a handler, as it would then join the thread it runs on.
void TlsServer::stop() {
    if (!acceptThread_.joinable()) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        // Only shuts the sockets down; closing them stays with the sessions. The lock must be
        // released before the joins below, since workers need it to finish.
        for (int fd : state_->liveFds) ::shutdown(fd, SHUT_RDWR);
    }
    char wake = 1;
    // The byte is never read, so the pipe stays readable and the accept thread sees it whenever it
    // next polls.
    [[maybe_unused]] auto ignored = ::write(wakeFds_[1], &wake, 1);
    acceptThread_.join();
    // No new worker can start now; the list is only touched here.
    for (auto& worker : state_->workers) worker.thread.join();
    state_->workers.clear();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

}  // namespace ventrix::tlsserver
