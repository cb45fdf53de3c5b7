// The host's TLS client for raw exchanges with the emulator's TLS endpoint.
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <stdexcept>

#include "tests/emulator/core/raw_host.hpp"

namespace emutest {

namespace {

// Connects and completes the handshake in the constructor, so an existing channel has a verified
// session. The mbedTLS contexts point at one another, which means the object must not be copied or
// moved; the unique_ptr made in RawHost::tls keeps it in place.
class TlsChannel : public ByteChannel {
public:
    TlsChannel(const std::string& host, std::uint16_t port, const std::string& caFile, const std::string& serverName) {
        // All contexts are initialised before the first step that can fail, so release() may free
        // them whichever step that is.
        mbedtls_net_init(&net_);
        mbedtls_ssl_init(&ssl_);
        mbedtls_ssl_config_init(&conf_);
        mbedtls_x509_crt_init(&ca_);
        mbedtls_ctr_drbg_init(&drbg_);
        mbedtls_entropy_init(&entropy_);
        const char personal[] = "emulator test";
        // The chain stops at the first failure. Parsing is tested with < 0 because a positive
        // result counts certificates that were skipped, while the other calls report success as 0.
        if (mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_,
                                  reinterpret_cast<const unsigned char*>(personal), sizeof personal - 1) != 0 ||
            mbedtls_x509_crt_parse_file(&ca_, caFile.c_str()) < 0 ||
            mbedtls_net_connect(&net_, host.c_str(), std::to_string(port).c_str(), MBEDTLS_NET_PROTO_TCP) != 0 ||
            mbedtls_ssl_config_defaults(&conf_, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                        MBEDTLS_SSL_PRESET_DEFAULT) != 0) {
            // A constructor that throws does not run its destructor, so the contexts and the
            // socket are freed by hand.
            release();
            throw std::runtime_error("TLS client set-up failed");
        }
        mbedtls_ssl_conf_authmode(&conf_, MBEDTLS_SSL_VERIFY_REQUIRED);
        mbedtls_ssl_conf_ca_chain(&conf_, &ca_, nullptr);
        mbedtls_ssl_conf_rng(&conf_, mbedtls_ctr_drbg_random, &drbg_);
        // Bounds each wait during the handshake; readSome later replaces the value through the
        // same configuration.
        mbedtls_ssl_conf_read_timeout(&conf_, 5000);
        // The server name is used for the certificate check and may differ from the host connected
        // to, for instance when that is an address.
        if (mbedtls_ssl_setup(&ssl_, &conf_) != 0 || mbedtls_ssl_set_hostname(&ssl_, serverName.c_str()) != 0) {
            release();
            throw std::runtime_error("TLS client set-up failed");
        }
        // The read timeout takes effect through mbedtls_net_recv_timeout, the last callback.
        mbedtls_ssl_set_bio(&ssl_, &net_, mbedtls_net_send, mbedtls_net_recv, mbedtls_net_recv_timeout);
        int r;
        while ((r = mbedtls_ssl_handshake(&ssl_)) != 0) {
            // A timeout is not one of the retry codes, so a silent peer ends the loop with an
            // exception.
            if (r != MBEDTLS_ERR_SSL_WANT_READ && r != MBEDTLS_ERR_SSL_WANT_WRITE) {
                release();
                throw std::runtime_error("TLS handshake failed: " + std::to_string(r));
            }
        }
    }
    ~TlsChannel() override {
        // The closing alert needs the session and socket, so it goes out before release().
        mbedtls_ssl_close_notify(&ssl_);
        release();
    }

    bool write(const std::uint8_t* data, std::size_t size) override {
        // One call may accept just part of the data. A retry passes the same pointer and size, as
        // mbedTLS requires.
        while (size > 0) {
            int n = mbedtls_ssl_write(&ssl_, data, size);
            if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    long readSome(std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout) override {
        // mbedTLS takes 0 as no time limit, so the wait is raised to at least 1 ms.
        mbedtls_ssl_conf_read_timeout(&conf_, static_cast<std::uint32_t>(std::max<long>(1, timeout.count())));
        int n = mbedtls_ssl_read(&ssl_, data, size);
        if (n > 0) return n;
        if (n == MBEDTLS_ERR_SSL_TIMEOUT || n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE) return 0;
        // A close alert, a closed socket and other errors all count as the end of the stream.
        return -1;
    }

private:
    void release() {
        mbedtls_net_free(&net_);
        mbedtls_x509_crt_free(&ca_);
        mbedtls_ssl_free(&ssl_);
        mbedtls_ssl_config_free(&conf_);
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }

    mbedtls_net_context net_;
    mbedtls_ssl_context ssl_;
    mbedtls_ssl_config conf_;
    mbedtls_x509_crt ca_;
    mbedtls_ctr_drbg_context drbg_;
    mbedtls_entropy_context entropy_;
};

}  // namespace

RawHost RawHost::tls(const std::string& host, std::uint16_t port, const std::string& caFile,
                     const std::string& serverName) {
    return RawHost(std::make_unique<TlsChannel>(host, port, caFile, serverName));
}

}  // namespace emutest
