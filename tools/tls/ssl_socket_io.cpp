#include "tools/tls/ssl_socket_io.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include "tools/io/io_clock.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"
#include "tools/tls/certificate_address.hpp"

namespace ventrix {

namespace {

using Clock = std::chrono::steady_clock;

// Same for every connection; only seeds the generator together with the entropy source.
constexpr std::string_view kPersonalisation = "ventrix_tls_1";
static_assert(kPersonalisation.size() == 13);

constexpr std::size_t kVerifyInfoSize = 512;

// mbedTLS's high-level text for a code; the network layer's own codes have none.
std::string_view errorText(int code) {
    const char* text = mbedtls_high_level_strerr(code);
    return text ? text : "";
}

// Whole milliseconds until the deadline, rounded up so a wait never spins; 0 once it passed.
int msUntil(Clock::time_point deadline) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
}

// Waits until the socket is ready for `events` or the deadline passes; false on the deadline.
bool waitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        int ms = msUntil(deadline);
        if (ms == 0) return false;
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, ms);
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return true;  // let the following call report the error
    }
}

// An IPv6 literal reaches us with its URI brackets; neither the resolver nor the name check
// wants them.
std::string withoutBrackets(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// A directory, a device or a pipe: something there, but no file whose length tells how much
// to read.
bool namesSomethingButAFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string trimRight(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

}  // namespace

// The six mbedTLS objects of one connection, made by every open and freed by its close; and
// the deadline that bounds whatever mbedTLS does on the socket right now.
struct SslSocketIO::Session {
    mbedtls_net_context net;
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config conf;
    mbedtls_x509_crt caChain;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_context entropy;
    Clock::time_point deadline{};
    // The address the peer's certificate must name, when the host is one and no cn_host is
    // given; empty otherwise.
    std::vector<unsigned char> expectedAddress;

    Session() {
        mbedtls_net_init(&net);
        mbedtls_ssl_init(&ssl);
        mbedtls_ssl_config_init(&conf);
        mbedtls_x509_crt_init(&caChain);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_entropy_init(&entropy);
    }

    ~Session() {
        mbedtls_net_free(&net);
        mbedtls_x509_crt_free(&caChain);
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&conf);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Saturates: the largest timeouts give a deadline at the end of the clock, never a wrapped one.
    void startDeadline(std::chrono::milliseconds timeout) {
        deadline = deadlineAfter(Clock::now(), toNanoseconds(timeout));
    }

    // The socket is non-blocking: the callbacks below wait for it, each within the current
    // deadline, so no step of mbedTLS can hold the thread past it.
    static int send(void* ctx, const unsigned char* buf, std::size_t len) {
        auto* self = static_cast<Session*>(ctx);
        for (;;) {
            ssize_t n = ::send(self->net.fd, buf, len, MSG_NOSIGNAL);
            if (n >= 0) return static_cast<int>(n);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitReady(self->net.fd, POLLOUT, self->deadline)) return MBEDTLS_ERR_SSL_TIMEOUT;
                continue;
            }
            return (errno == EPIPE || errno == ECONNRESET) ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_SEND_FAILED;
        }
    }

    static int receiveWithin(void* ctx, unsigned char* buf, std::size_t len, std::uint32_t timeoutMs) {
        auto* self = static_cast<Session*>(ctx);
        Clock::time_point limit = self->deadline;
        if (timeoutMs != 0) limit = std::min(limit, deadlineAfter(Clock::now(), std::chrono::milliseconds(timeoutMs)));
        for (;;) {
            ssize_t n = ::recv(self->net.fd, buf, len, 0);
            if (n >= 0) return static_cast<int>(n);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitReady(self->net.fd, POLLIN, limit)) return MBEDTLS_ERR_SSL_TIMEOUT;
                continue;
            }
            return errno == ECONNRESET ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_RECV_FAILED;
        }
    }

    static int receive(void* ctx, unsigned char* buf, std::size_t len) { return receiveWithin(ctx, buf, len, 0); }

    // mbedTLS matches the expected name as text against the common name and the DNS names
    // only: a certificate made out to the address would fail, and one whose name merely spells
    // the address would pass. For an address the verdict on the name is the iPAddress entries'.
    static int checkAddress(void* ctx, mbedtls_x509_crt* certificate, int depth, std::uint32_t* flags) {
        const auto* self = static_cast<Session*>(ctx);
        if (depth != 0) return 0;
        *flags &= ~static_cast<std::uint32_t>(MBEDTLS_X509_BADCERT_CN_MISMATCH);
        if (!namesAddress(*certificate, self->expectedAddress)) *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
        return 0;
    }
};

namespace {

void debugToLogger(void* ctx, int, const char* file, int line, const char* text) {
    static_cast<spdlog::logger*>(ctx)->debug("{}:{}: {}", file, line, trimRight(text));
}

std::shared_ptr<spdlog::logger> namedLogger(const void* self) {
    return getLogger(fmt::format("SslSocketIO_{}", self));
}

bool traceBit() { return (logFlags() & log_flag::traceIo) != 0; }

}  // namespace

SslSocketIO::SslSocketIO(const std::string& host, std::uint16_t port, const std::string& caPath, bool verify,
                         std::string cnHost)
    : IoLayer(namedLogger(this), !traceBit(), traceBit()),
      host_(host),
      port_(port),
      caPath_(caPath),
      verify_(verify),
      cnHost_(std::move(cnHost)) {}

SslSocketIO::~SslSocketIO() { close(); }

NameResolver::Endpoints SslSocketIO::addressesOf(const std::string& host, const Session& session, std::string& reason) {
    boost::system::error_code notLiteral;
    const auto address = boost::asio::ip::make_address(host, notLiteral);
    if (!notLiteral) return {{address, port_}};
    if (!resolver_) resolver_ = std::make_unique<NameResolver>();
    boost::system::error_code unresolved;
    auto endpoints = resolver_->resolve(host, port_, std::max(session.deadline - Clock::now(), Clock::duration::zero()),
                                        unresolved);
    if (unresolved == boost::asio::error::timed_out) {
        reason = fmt::format("cannot resolve {}: no answer within {}ms", host, timeout().count());
    } else if (unresolved) {
        reason = fmt::format("cannot resolve {}: {}", host, unresolved.message());
    }
    return endpoints;
}

bool SslSocketIO::connectSocket(Session& session, std::string& reason) {
    bool connected = false;
    for (const auto& endpoint : addressesOf(withoutBrackets(host_), session, reason)) {
        if (connected) break;
        int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        int rc = ::connect(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size()));
        int error = rc == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            if (waitReady(fd, POLLOUT, session.deadline)) {
                socklen_t len = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
            } else {
                error = ETIMEDOUT;
            }
        }
        if (error == 0) {
            session.net.fd = fd;
            connected = true;
        } else {
            reason = error == ETIMEDOUT ? fmt::format("no answer within {}ms", timeout().count()) : std::strerror(error);
            ::close(fd);
        }
    }
    return connected;
}

bool SslSocketIO::doOpen() {
    auto& log = *logger();
    if (connected_) {
        log.warn("already connected!?");
        return true;
    }
    if (caPath_.empty() && verify_) {
        log.error("empty/invalid ca_cert path");
        return false;
    }

    auto session = std::make_unique<Session>();
    session->startDeadline(timeout());
    Session& s = *session;

    int rc = mbedtls_ctr_drbg_seed(&s.drbg, mbedtls_entropy_func, &s.entropy,
                                   reinterpret_cast<const unsigned char*>(kPersonalisation.data()),
                                   kPersonalisation.size());
    if (rc != 0) {
        log.error("mbedtls_ctr_drbg_seed failed: {}", errorText(rc));
        return false;
    }
    // mbedTLS sizes its read buffer from the file's length, which a directory or a device does
    // not have: such a path is refused before it gets there. A path that names nothing (the
    // empty one included) is mbedTLS's own to report.
    rc = namesSomethingButAFile(caPath_) ? MBEDTLS_ERR_X509_FILE_IO_ERROR
                                         : mbedtls_x509_crt_parse_file(&s.caChain, caPath_.c_str());
    if (rc < 0) {
        log.error("mbedtls_x509_crt_parse failed: {}", errorText(rc));
        return false;
    }

    log.debug("Connecting to ssl://{}:{}...", host_, port_);
    std::string reason;
    if (!connectSocket(s, reason)) {
        // Why, in the system's words, on a line of its own.
        log.warn("connect to {}:{}: {}", host_, port_, reason);
        log.error("mbedtls_net_connect failed {}", errorText(MBEDTLS_ERR_NET_CONNECT_FAILED));
        return false;
    }

    rc = mbedtls_ssl_config_defaults(&s.conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                     MBEDTLS_SSL_PRESET_DEFAULT);
    if (rc != 0) {
        log.error("mbedtls_ssl_config_defaults failed {}", errorText(rc));
        return false;
    }
    // TLS 1.0 and 1.1 are broken; a peer that offers nothing newer is refused in the handshake.
    mbedtls_ssl_conf_min_version(&s.conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    // The handshake completes whatever the check says; the flags are judged below.
    mbedtls_ssl_conf_authmode(&s.conf, MBEDTLS_SSL_VERIFY_OPTIONAL);
    mbedtls_ssl_conf_ca_chain(&s.conf, &s.caChain, nullptr);
    mbedtls_ssl_conf_rng(&s.conf, mbedtls_ctr_drbg_random, &s.drbg);
    mbedtls_ssl_conf_dbg(&s.conf, debugToLogger, &log);
    // Reached by address with no cn_host, the certificate must be made out to that address.
    if (auto address = cnHost_.empty() ? addressBytes(host_) : std::nullopt) {
        s.expectedAddress = std::move(*address);
        mbedtls_ssl_conf_verify(&s.conf, &Session::checkAddress, &s);
    }

    rc = mbedtls_ssl_setup(&s.ssl, &s.conf);
    if (rc != 0) {
        log.error("mbedtls_ssl_setup failed {}", errorText(rc));
        return false;
    }
    const std::string expectedName = withoutBrackets(cnHost_.empty() ? host_ : cnHost_);
    rc = mbedtls_ssl_set_hostname(&s.ssl, expectedName.c_str());
    if (rc != 0) {
        log.error("mbedtls_ssl_set_hostname failed {}", errorText(rc));
        return false;
    }
    mbedtls_ssl_set_bio(&s.ssl, &s, &Session::send, &Session::receive, &Session::receiveWithin);

    do {
        rc = mbedtls_ssl_handshake(&s.ssl);
    } while ((rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) && msUntil(s.deadline) > 0);
    if (rc != 0) {
        log.error("mbedtls_ssl_handshake failed {}", errorText(rc));
        return false;
    }

    std::uint32_t flags = mbedtls_ssl_get_verify_result(&s.ssl);
    if (flags != 0) {
        if (verify_) {
            char info[kVerifyInfoSize];
            int len = mbedtls_x509_crt_verify_info(info, sizeof info, "", flags);
            log.error("unable to verify peer cert: {}", trimRight(len > 0 ? std::string(info, len) : std::string()));
            return false;
        }
        log.warn("unable to verify peer cert failed, verification=skip, continue anyway");
    }

    log.debug("ssl handshake done!");
    session_ = std::move(session);
    connected_ = true;
    return true;
}

bool SslSocketIO::doHasInput() {
    if (!session_) return false;
    if (mbedtls_ssl_get_bytes_avail(&session_->ssl) > 0) return true;
    pollfd p{session_->net.fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void SslSocketIO::doClose() {
    session_.reset();
    connected_ = false;
}

std::int64_t SslSocketIO::readSome(void* data, std::size_t size) {
    auto& log = *logger();
    const auto limit = timeout();
    if (limit.count() <= 0) {
        log.error("timeout...");
        return -1;
    }
    if (!session_) return -1;
    // mbedTLS answers an empty read with 0, which would read as the peer's close.
    if (size == 0) return 0;
    Session& s = *session_;
    s.startDeadline(limit);
    // mbedTLS takes 0 as "wait forever": a longer limit is clamped, never wrapped.
    const auto ms = std::min<std::int64_t>(limit.count(), std::numeric_limits<std::uint32_t>::max());
    mbedtls_ssl_conf_read_timeout(&s.conf, static_cast<std::uint32_t>(ms));

    int rc = mbedtls_ssl_read(&s.ssl, static_cast<unsigned char*>(data), size);
    if (rc > 0) return rc;
    if (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) return -1;
    if (rc == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
        log.error("peer closing connection...");
        s.startDeadline(limit);
        mbedtls_ssl_close_notify(&s.ssl);
        close();
        return -1;
    }
    if (rc == 0) {
        log.error("peer closed connection");
        close();
        return -1;
    }
    log.error("mbedtls_ssl_read failed {}", errorText(rc));
    // After anything but a timeout the TLS session cannot go on.
    if (rc != MBEDTLS_ERR_SSL_TIMEOUT) close();
    return -1;
}

std::int64_t SslSocketIO::writeSome(const void* data, std::size_t size) {
    if (!session_) return -1;
    Session& s = *session_;
    s.startDeadline(timeout());
    int rc;
    do {
        rc = mbedtls_ssl_write(&s.ssl, static_cast<const unsigned char*>(data), size);
    } while ((rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) && msUntil(s.deadline) > 0);
    if (rc > 0) return rc;
    logger()->error("mbedtls_ssl_write failed {}", errorText(rc));
    return -1;
}

}  // namespace ventrix
