#pragma once
// The register emulator: one emulated register served on any number of endpoints (TCP on
// loopback, a pseudo-terminal, TLS), each connection with its own journal.
//
//     orvanta::emulator::Emulator emu;                  // V1 framing, factory passwords
//     auto tcp = emu.listenTcp();                       // tcp://127.0.0.1:PORT?protocol=v1
//     ... connect to tcp.uri and talk ...
//     auto journal = emu.waitForJournal(0, 1s);         // the first connection
//     journal->waitForRequests(1, 1s);
//     emu.faults().add({.fault = Fault::Result, .code = 0x13, .value = 80, .hasValue = true});
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/announce/announcer.hpp"
#include "emulator/model/dispatcher.hpp"
#include "emulator/model/model_profiles.hpp"
#include "emulator/model/register_model.hpp"
#include "emulator/ofd/operator_peer.hpp"
#include "emulator/session/faults.hpp"
#include "emulator/session/journal.hpp"
#include "emulator/session/link.hpp"
#include "emulator/session/responder.hpp"

namespace orvanta::emulator {

struct EmulatorSettings {
    Framing framing = Framing::V1;
    std::uint32_t operatorPassword = DEFAULT_OPERATOR_PASSWORD;
    std::uint32_t sysAdminPassword = DEFAULT_SYS_ADMIN_PASSWORD;
    // A platform register (model parameter 23) that takes commands of up to 300 bytes, more
    // than a byte frame holds; otherwise the narrow default model.
    bool widePlatform = false;
    // The register model it stands for (the default register is kind 0).
    ModelProfile model = ModelProfile::Kind0;
    // The settings tables it starts with; the built-in ones when not given.
    std::optional<TableStore> tables;
    ResponderSettings responder;
    std::chrono::milliseconds byteTimeout{500};
    JournalLimits journalLimits;
    // Journals of closed connections beyond this many are dropped, oldest first.
    std::size_t closedJournalsKept = 256;
    // A pseudo-terminal answers only while its line runs at this rate (bits per second), and
    // starts at it; 0: at any rate, starting at 115200.
    std::uint32_t ptyBaud = 0;
};

struct Endpoint {
    EndpointKind kind = EndpointKind::Tcp;
    std::string uri;   // a connection URI the driver accepts
    std::string host;  // "127.0.0.1" or "::1" (network endpoints)
    std::uint16_t port = 0;
    std::string path;  // the pseudo-terminal's slave device
};

struct TlsFiles {
    std::string certFile;  // PEM certificate (with its chain)
    std::string keyFile;   // PEM private key
    std::string caFile;    // what the host checks the certificate against; empty: certFile
    std::string serverName;  // put into the URI as cn_host when not empty
};

// "v1" or "v2".
const char* framingName(Framing framing);

class Emulator {
public:
    explicit Emulator(EmulatorSettings settings = {});
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Listens on `host` ("127.0.0.1" or "::1"); port 0 picks a free one. Throws
    // std::runtime_error when the address cannot be bound.
    Endpoint listenTcp(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
    // A pseudo-terminal pair: the host opens Endpoint::path. Its slave side stays open in the
    // emulator so that hosts may close and reopen it. Throws std::runtime_error when the
    // settings ask for a rate the terminal has no code for.
    Endpoint openPty();
    // TLS on `port`; 0 picks a free one. The URI names the CA file by its absolute path, so it
    // works from any directory. Throws std::runtime_error when this build has no TLS server, the
    // files cannot be loaded or the port cannot be bound.
    Endpoint listenTls(const TlsFiles& files, bool ipv6 = false, std::uint16_t port = 0);

    // Announces a network endpoint of this emulator (its host and port, with the register's
    // serial number) to `target` until the announcer is destroyed.
    std::unique_ptr<Announcer> announce(const Endpoint& endpoint, AnnounceTarget target);

    // The fiscal data operator's server for this register, listening on `host` ("127.0.0.1"
    // or "::1"; port 0 picks a free one), and the register's OFD table pointed at it with a
    // timeout of 10 s in the register's own unit, model parameter 44 set. A second call
    // replaces the first peer. Throws std::runtime_error when the address cannot be bound.
    OperatorPeer& listenOperator(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
    // The peer of listenOperator; null before.
    OperatorPeer* operatorPeer() { return operator_.get(); }

    // Ends every endpoint and connection; called by the destructor.
    void stop();
    // The register as it was when the emulator started: shift closed, no receipt, the counters
    // and documents of a fresh register; the packet framing forgets its last sequence number.
    // Endpoints, connections, journals and fault knobs stay as they are.
    void reset();

    const EmulatorSettings& settings() const { return settings_; }
    Faults& faults() { return faults_; }
    RegisterModel& model() { return model_; }

    // Journals in the order the connections came (a pseudo-terminal's when it was opened).
    std::vector<std::shared_ptr<Journal>> journals() const;
    // The journal whose id() is `index` (the index-th connection, from 0), once it exists;
    // null after the timeout or when it was dropped.
    std::shared_ptr<Journal> waitForJournal(std::size_t index, std::chrono::milliseconds timeout) const;

    struct Endpoints;

private:
    std::shared_ptr<Journal> newJournal(EndpointKind kind, std::string peer);
    void serve(Link& link, Journal& journal, bool network);

    EmulatorSettings settings_;
    RegisterModel model_;
    Faults faults_;
    SequenceMemory sequences_;
    Dispatcher dispatcher_;
    std::unique_ptr<Endpoints> endpoints_;
    std::unique_ptr<OperatorPeer> operator_;
};

}  // namespace orvanta::emulator
