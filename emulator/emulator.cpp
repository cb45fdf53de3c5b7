/*
 * Runs one emulated register behind TCP, pseudo-terminal and TLS endpoints. Every connection gets
 * a journal and then a Session, which serve() runs to its end on the calling thread; all sessions
 * share the same dispatcher, fault knobs and sequence memory. TCP accept loops, their connections
 * and pseudo-terminals run on worker threads, while TLS connections come in through the server's
 * handler. The threads, descriptors and journals sit in Endpoints under one mutex. Shutdown wakes
 * the threads first, joins them without holding that mutex, and closes descriptors last.
 */
#include "emulator/emulator.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "emulator/ofd/ofd_settings.hpp"
#include "emulator/session/session.hpp"

#ifdef ORVANTA_EMULATOR_TLS
#include "tools/tlsserver/tls_server.hpp"
#endif

namespace orvanta::emulator {

namespace asio = boost::asio;

namespace {

RegisterState initialState(const EmulatorSettings& s) {
    RegisterState state;
    // The wide platform replaces the whole parameter set, so it has to come before the
    // administrator password and the model profile, which change single parts of it. Tables given
    // in the settings go in last and replace whatever the profile left there.
    if (s.widePlatform) state.model = ModelParameters::widePlatform();
    state.passwords = Passwords(s.operatorPassword, s.sysAdminPassword);
    state.model.adminPassword = s.sysAdminPassword;
    applyModelProfile(state, s.model);
    if (s.tables) state.settings.tables = *s.tables;
    return state;
}

// Percent-encodes what would end or split a query value.
[[maybe_unused]] std::string queryValue(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up valid for isalnum and makes the shift below give
    // 0 to 15. A space (0x20) becomes "%20", while "/" stays as it is, so paths remain readable.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0F]);
        }
    }
    return out;
}

std::string networkUri(const char* scheme, const std::string& host, std::uint16_t port, Framing framing) {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(scheme) + "://" + h + ":" + std::to_string(port) + "?protocol=" + framingName(framing);
}

#ifdef ORVANTA_EMULATOR_TLS
// A TLS session of the test server seen as a link.
class TlsLink : public Link {
public:
    explicit TlsLink(ventrix::tlsserver::ByteSession& session) : session_(session) {}

    ReadStatus read(std::uint8_t* data, std::size_t size, std::size_t& got,
                    std::chrono::milliseconds timeout) override {
        // A positive count is data, zero is the end of the stream, and a negative count is a
        // timeout unless the session reports a failure. got is set only together with Data.
        long n = session_.read(data, size, timeout);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return ReadStatus::Data;
        }
        if (n == 0 || session_.failed()) return ReadStatus::Closed;
        return ReadStatus::Timeout;
    }
    bool write(const std::uint8_t* data, std::size_t size) override { return session_.write(data, size); }
    void close() override { session_.close(ventrix::tlsserver::CloseStyle::TcpClose); }

private:
    // Borrowed: the session has to outlive the link, which holds because the link is a local of
    // the handler that receives the session.
    ventrix::tlsserver::ByteSession& session_;
};
#endif

}  // namespace

const char* framingName(Framing framing) { return framing == Framing::V2 ? "v2" : "v1"; }

// What the threads of one emulator share. The mutex guards the lists, the journal counter and the
// stopped flag. io is declared before the acceptors so that it is destroyed after them.
struct Emulator::Endpoints {
    struct Worker {
        std::thread thread;
        // Shared with the thread's own lambda, so the flag does not depend on where the Worker
        // entry lives when lists are spliced.
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };

    StopSignal stop;
    asio::io_context io;
    std::mutex mutex;
    mutable std::condition_variable journalAdded;
    std::deque<std::shared_ptr<Journal>> journals;
    // The id of the next journal, and so also the number created so far. It never goes back when
    // old journals are dropped.
    std::size_t nextJournal = 0;
    std::list<asio::ip::tcp::acceptor> acceptors;
    std::list<Worker> workers;
    // Master and slave of each pseudo-terminal, closed by stop() after the workers have ended.
    std::vector<int> ptyFds;
#ifdef ORVANTA_EMULATOR_TLS
    std::list<std::unique_ptr<ventrix::tlsserver::TlsServer>> tlsServers;
#endif
    bool stopped = false;

    // Runs `job` on a thread of its own; finished threads are joined as new ones start.
    template <class Job>
    void spawn(Job job) {
        // The mutex is not recursive, so callers must not hold it here. Joining under it cannot
        // deadlock, because a worker sets its flag only after its job has returned.
        std::lock_guard lock(mutex);
        for (auto it = workers.begin(); it != workers.end();) {
            if (*it->done) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
        Worker& w = workers.emplace_back();
        w.thread = std::thread([job = std::move(job), done = w.done]() mutable {
            job();
            *done = true;
        });
    }
};

namespace {

// Ten seconds in the unit of the register's OFD table.
constexpr std::uint32_t OFD_TIMEOUT_SECONDS = 10;

void pointAtOperator(RegisterState& state, const OperatorPeer& peer) {
    // The table's unit depends on the model, so this must run after the profile is applied: the
    // same ten seconds are written as 10 or as 10000.
    const std::uint32_t timeout = countsOfdTimeoutInSeconds(state) ? OFD_TIMEOUT_SECONDS : OFD_TIMEOUT_SECONDS * 1000;
    writeOfdSettings(state, peer.host(), peer.port(), timeout);
}

}  // namespace

// The initial state is built from settings_, because the parameter has already been moved from.
// The dispatcher keeps working on model_ and faults_, which the class declares before it.
Emulator::Emulator(EmulatorSettings settings)
    : settings_(std::move(settings)),
      model_(initialState(settings_)),
      dispatcher_(model_, faults_),
      endpoints_(std::make_unique<Endpoints>()) {}

// The threads use this object's members, so they have to be joined before any member is destroyed.
Emulator::~Emulator() { stop(); }

// Numbering and appending happen under one lock, so the deque stays in id order. Waiters are woken
// once the new journal is in place.
std::shared_ptr<Journal> Emulator::newJournal(EndpointKind kind, std::string peer) {
    std::lock_guard lock(endpoints_->mutex);
    auto journal = std::make_shared<Journal>(endpoints_->nextJournal++, kind, std::move(peer), settings_.journalLimits);
    auto& all = endpoints_->journals;
    all.push_back(journal);
    std::size_t closed = 0;
    for (const auto& j : all) closed += j->closed();
    // Only closed journals count and only they are removed, starting from the front. With a limit
    // of 256 and 257 closed, the oldest closed one goes, while open ones before it stay. Anyone
    // still holding a dropped journal keeps it alive through the shared pointer.
    for (auto it = all.begin(); closed > settings_.closedJournalsKept && it != all.end();) {
        if ((*it)->closed()) {
            it = all.erase(it);
            --closed;
        } else {
            ++it;
        }
    }
    endpoints_->journalAdded.notify_all();
    return journal;
}

std::vector<std::shared_ptr<Journal>> Emulator::journals() const {
    std::lock_guard lock(endpoints_->mutex);
    return {endpoints_->journals.begin(), endpoints_->journals.end()};
}

std::shared_ptr<Journal> Emulator::waitForJournal(std::size_t index, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(endpoints_->mutex);
    // Waits on the counter and not on the deque, so a journal that came and was already dropped
    // gives null at once instead of using up the timeout.
    if (!endpoints_->journalAdded.wait_for(lock, timeout, [&] { return endpoints_->nextJournal > index; }))
        return nullptr;
    for (const auto& j : endpoints_->journals)
        if (j->id() == index) return j;
    return nullptr;
}

// Blocks until the session ends, so link and journal need to live only as long as this call.
void Emulator::serve(Link& link, Journal& journal, bool network) {
    SessionParts parts{settings_.framing, dispatcher_,  faults_, sequences_, settings_.responder,
                       ConnectionTraits{network, settings_.framing == Framing::V1}, settings_.byteTimeout};
    Session(link, journal, endpoints_->stop, parts).run();
}

Endpoint Emulator::listenTcp(const std::string& host, std::uint16_t port) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("bad listen address: " + host);
    asio::ip::tcp::endpoint where(address, port);
    asio::ip::tcp::acceptor* acceptor;
    {
        std::lock_guard lock(endpoints_->mutex);
        if (endpoints_->stopped) throw std::runtime_error("emulator stopped");
        // A std::list never moves its elements, so this pointer stays valid for the accept thread
        // while further listeners are added.
        acceptor = &endpoints_->acceptors.emplace_back(endpoints_->io);
    }
    acceptor->open(where.protocol(), ec);
    // Each step runs only if the ones before it succeeded, so the error thrown below is that of
    // the first failure. An IPv6 listener takes no IPv4 connections, which leaves the same port
    // number free for an IPv4 one.
    if (!ec && address.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(where, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    // A client may vanish between poll and accept. A blocking accept would then wait for the next
    // client and not notice the stop signal.
    if (!ec) acceptor->non_blocking(true, ec);
    if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());

    Endpoint e;
    e.kind = EndpointKind::Tcp;
    e.host = host;
    // Read back from the socket, since a requested port 0 is replaced by the one the system
    // picked.
    e.port = acceptor->local_endpoint().port();
    e.uri = networkUri("tcp", host, e.port, settings_.framing);

    endpoints_->spawn([this, acceptor] {
        for (;;) {
            // The wait has no timeout, so the stop descriptor is what ends it. The array is built
            // afresh each round: after an interrupted poll both revents are still zero and the
            // loop simply waits again.
            pollfd p[2] = {{acceptor->native_handle(), POLLIN, 0}, {endpoints_->stop.fd(), POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[1].revents) return;
            if (!p[0].revents) continue;
            boost::system::error_code aec;
            asio::ip::tcp::socket socket(endpoints_->io);
            acceptor->accept(socket, aec);
            if (aec) continue;
            socket.set_option(asio::ip::tcp::no_delay(true), aec);
            auto remote = socket.remote_endpoint(aec);
            std::string peer = aec ? std::string() : remote.address().to_string() + ":" + std::to_string(remote.port());
            // Takes the descriptor away from the asio socket, whose destructor would otherwise
            // close it before the connection's thread could use it.
            int fd = socket.release(aec);
            if (aec) continue;
            // Created on the accept thread, before the connection has its own, so that ids follow
            // the order of acceptance.
            auto journal = newJournal(EndpointKind::Tcp, peer);
            endpoints_->spawn([this, fd, journal] {
                FdLink link(fd, FdLink::Kind::Socket, endpoints_->stop, true);
                serve(link, *journal, true);
            });
        }
    });
    return e;
}

Endpoint Emulator::openPty() {
    const std::uint32_t rate = settings_.ptyBaud != 0 ? settings_.ptyBaud : 115200;
    const auto speed = LineSpeed::code(rate);
    // An unknown rate is refused before anything is opened, so there is nothing to clean up.
    if (!speed) throw std::runtime_error("no pseudo-terminal speed " + std::to_string(rate));
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0) ::close(master);
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        throw std::runtime_error("cannot name the pseudo-terminal");
    }
    // Holding the slave open keeps the master readable while no host has the port open.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        throw std::runtime_error(std::string("cannot open ") + name);
    }
    // Raw mode turns off echo, line editing and newline translation, any of which would alter
    // binary frames or send them back to the emulator.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, *speed);
    ::tcsetattr(slave, TCSANOW, &raw);
    {
        // From here on stop() closes both descriptors; the failure paths above have to close the
        // master themselves.
        std::lock_guard lock(endpoints_->mutex);
        endpoints_->ptyFds.push_back(master);
        endpoints_->ptyFds.push_back(slave);
    }

    Endpoint e;
    e.kind = EndpointKind::Pty;
    e.path = name;
    e.uri = "serial://" + e.path + "?baudrate=" + std::to_string(rate) + "&protocol=" + framingName(settings_.framing);
    auto journal = newJournal(EndpointKind::Pty, e.path);
    // Without a configured rate the line merely starts at 115200 and the speed is not checked.
    const bool gated = settings_.ptyBaud != 0;
    endpoints_->spawn([this, master, slave, gated, speed = *speed, journal] {
        FdLink link(master, FdLink::Kind::Terminal, endpoints_->stop, false);
        link.holdsSlave(slave);
        if (gated) link.requireSpeed(LineSpeed(slave, speed));
        serve(link, *journal, false);
    });
    return e;
}

Endpoint Emulator::listenTls(const TlsFiles& files, bool ipv6, std::uint16_t port) {
#ifdef ORVANTA_EMULATOR_TLS
    namespace tls = ventrix::tlsserver;
    tls::TlsServerOptions options;
    options.certFile = files.certFile;
    options.keyFile = files.keyFile;
    options.ipv6 = ipv6;
    options.port = port;
    options.closeStyle = tls::CloseStyle::TcpClose;
    // Takes the same path as a TCP connection, with the session's server name as the journal's
    // peer. It returns only when the session is over.
    options.handler = [this](tls::ByteSession& session) {
        auto journal = newJournal(EndpointKind::Tls, session.serverName());
        TlsLink link(session);
        serve(link, *journal, true);
    };
    std::unique_ptr<tls::TlsServer> server;
    try {
        server = std::make_unique<tls::TlsServer>(std::move(options));
    } catch (const tls::TlsServerError& e) {
        throw std::runtime_error(std::string("cannot start the TLS endpoint: ") + e.what());
    }
    Endpoint e;
    e.kind = EndpointKind::Tls;
    // Host and port are read before the server is moved into the list below.
    e.host = server->host();
    e.port = server->port();
    const std::string caFile = files.caFile.empty() ? files.certFile : files.caFile;
    // networkUri has already opened the query with "?protocol=", so further values are joined with
    // "&".
    e.uri = networkUri("tls", e.host, e.port, settings_.framing) + "&ca_path=" +
            queryValue(std::filesystem::absolute(caFile).string());
    if (!files.serverName.empty()) e.uri += "&cn_host=" + queryValue(files.serverName);
    std::lock_guard lock(endpoints_->mutex);
    endpoints_->tlsServers.push_back(std::move(server));
    return e;
#else
    (void)files;
    (void)ipv6;
    (void)port;
    throw std::runtime_error("this build of the emulator has no TLS endpoint");
#endif
}

void Emulator::reset() {
    model_.with([this](RegisterState& state) {
        state = initialState(settings_);
        // The fresh state knows only the settings, so the address of a running operator peer has
        // to be written into it again.
        if (operator_) pointAtOperator(state, *operator_);
    });
    sequences_.forget();
}

OperatorPeer& Emulator::listenOperator(const std::string& host, std::uint16_t port) {
    // Built first: if the address cannot be bound, the exception leaves the old peer and the
    // register's table untouched. A successful second call destroys the old peer, and references
    // to it become invalid.
    auto peer = std::make_unique<OperatorPeer>(host, port);
    model_.with([&](RegisterState& state) { pointAtOperator(state, *peer); });
    operator_ = std::move(peer);
    return *operator_;
}

std::unique_ptr<Announcer> Emulator::announce(const Endpoint& endpoint, AnnounceTarget target) {
    // The serial number is read once, so a later change to the register does not alter this
    // announcement.
    const auto serial = model_.with([](RegisterState& state) { return state.status.serialNumber; });
    return std::make_unique<Announcer>(Announcer::announcement(serial, endpoint.host, endpoint.port), std::move(target));
}

void Emulator::stop() {
    std::list<Endpoints::Worker> workers;
    {
        std::lock_guard lock(endpoints_->mutex);
        // A second call, such as the destructor's after an explicit stop, ends here.
        if (endpoints_->stopped) return;
        endpoints_->stopped = true;
    }
    endpoints_->stop.trigger();
    if (operator_) operator_->stop();
#ifdef ORVANTA_EMULATOR_TLS
    for (auto& server : endpoints_->tlsServers) server->stop();
#endif
    // Workers may still add workers (a connection accepted just now): join until none is left.
    for (;;) {
        {
            std::lock_guard lock(endpoints_->mutex);
            // The workers are moved out under the lock and joined without it, because a running
            // one may still need the mutex to add a journal or spawn a connection.
            workers.splice(workers.end(), endpoints_->workers);
        }
        if (workers.empty()) break;
        for (auto& w : workers) w.thread.join();
        workers.clear();
    }
    std::lock_guard lock(endpoints_->mutex);
    // Closed only after every worker is joined; earlier, a thread could still be polling a
    // descriptor whose number had been given to something else.
    endpoints_->acceptors.clear();
    for (int fd : endpoints_->ptyFds) ::close(fd);
    endpoints_->ptyFds.clear();
}

}  // namespace orvanta::emulator
