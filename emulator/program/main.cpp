// orvanta-emulator: an emulated fiscal register beside an application. Prints one connection
// URI per endpoint, then serves until it is interrupted or terminated.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "emulator/control/control_server.hpp"
#include "emulator/emulator.hpp"

using namespace orvanta::emulator;

namespace {

// Printed to standard output for --help and to standard error after a command-line error. Nothing
// ties it to parse, so an option, range or default changed there has to be changed here too.
const char* const USAGE =
    "Usage: orvanta-emulator [options]\n"
    "Emulates a fiscal register speaking its wire protocol. Prints one connection URI per\n"
    "endpoint (one per line), then serves until interrupted.\n"
    "\n"
    "Endpoints (without any, --tcp 0 is assumed):\n"
    "  --tcp PORT            listen on 127.0.0.1 and ::1; 0 picks free ports\n"
    "  --pty                 open a pseudo-terminal; its URI names the slave device\n"
    "  --tls PORT            listen for TLS on 127.0.0.1; 0 picks a free port; needs --cert\n"
    "                        and --key\n"
    "  --cert FILE           PEM certificate of the TLS endpoint\n"
    "  --key FILE            PEM private key of that certificate\n"
    "  --ca FILE             CA file the printed TLS URI names, made absolute (default: the\n"
    "                        certificate)\n"
    "  --cn NAME             server name the printed TLS URI asks for (cn_host)\n"
    "  --control PORT        line-oriented control socket on 127.0.0.1 (fault knobs, reset and\n"
    "                        the journal; send \"help\"; see emulator/README.md); printed as\n"
    "                        control://127.0.0.1:PORT\n"
    "  --ofd PORT            the fiscal data operator's server on 127.0.0.1; 0 picks a free\n"
    "                        port; the register's OFD table points at it (timeout 10 s) and\n"
    "                        model parameter 44 is set; printed as ofd://127.0.0.1:PORT; the\n"
    "                        control line \"ofd MODE\" sets how it answers\n"
    "  --announce HOST:PORT[/MS]\n"
    "                        every MS milliseconds (default 1000) send the UDP datagram\n"
    "                        \"KKT SN <serial>; IP 127.0.0.1; port <tcp port>\" to HOST:PORT\n"
    "                        (a numeric address, IPv6 in brackets) for the 127.0.0.1 TCP\n"
    "                        endpoint; implies --tcp 0 when no --tcp is given\n"
    "\n"
    "Register:\n"
    "  --protocol v1|v2      framing: v1 the byte framing (default), v2 the packet framing\n"
    "  --password N          password of operator 1, 0 to 4294967295 (default 1)\n"
    "  --admin-password N    password of the system administrator, 0 to 4294967295 (default 30)\n"
    "  --wide-platform       a platform model (parameter 23) taking commands of 300 bytes\n"
    "  --model NAME          the register model: kind0 (default, model 0), kind1 (model 19),\n"
    "                        kind2 (model 100), legacy (answers 55 to F7 FC 11 26 6B D1 2D)\n"
    "  --tables FILE         the settings tables from FILE (format: emulator/README.md)\n"
    "  --answer-prefix       v1 only: send 0xFF before the ACK of every answer\n"
    "  --sync-sequence N     v2 only: answer the synchronisation with sequence number N, 0 to\n"
    "                        65535 (default: the last executed one)\n"
    "  --pty-baud N          the pseudo-terminal starts at N bits per second and answers only\n"
    "                        while the host's line runs at N; what comes at another speed is\n"
    "                        dropped unanswered (default: any speed, starting at 115200)\n"
    "  --help                this text\n";

// What the command line asks for: parse fills it and main reads it. A port that is none means the
// endpoint is not opened, while 0 asks for a free port, so the two have to stay distinct. An
// option given twice keeps the later value: --tcp 5000 --tcp 6000 listens on 6000 alone.
struct Options {
    EmulatorSettings settings;
    std::optional<std::uint16_t> tcp;
    bool pty = false;
    std::optional<std::uint16_t> tls;
    TlsFiles tlsFiles;
    std::optional<std::uint16_t> control;
    std::optional<std::uint16_t> ofd;
    // Needs a TCP endpoint to tell about, so parse sets tcp to 0 when this is set and tcp is not.
    std::optional<AnnounceTarget> announce;
    bool help = false;
};

// Reads the whole text as an unsigned decimal number and leaves `out` alone on failure. The value
// goes through 64 bits so that the range is checked before the narrowing: for a 16-bit port, 65536
// is refused instead of becoming 0. A sign, a leading space, an empty text and trailing
// characters, as in 80x, fail too.
template <class N>
bool number(const char* text, N& out) {
    std::uint64_t v = 0;
    auto end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || p != end || v > std::numeric_limits<N>::max()) return false;
    out = static_cast<N>(v);
    return true;
}

// Empty when the command line is fine; otherwise what is wrong with it.
std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the option's value, and the loop's own ++i then steps past it: with --tcp
        // 7000 --pty, i goes from 1 to 2 for 7000 and the loop goes on at 3. The next argument is
        // taken whatever it looks like, so an option must call this once only.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto port = [&](std::optional<std::uint16_t>& into) -> std::string {
            const char* v = value();
            std::uint16_t p = 0;
            if (!v || !number(v, p)) return arg + " needs a port number from 0 to 65535";
            into = p;
            return {};
        };
        // Stores the text as it stands, without opening a file, which is why --cn can use it as
        // well.
        auto file = [&](std::string& into) -> std::string {
            const char* v = value();
            if (!v) return arg + " needs a value";
            into = v;
            return {};
        };
        std::string error;
        if (arg == "--help" || arg == "-h") {
            // Does not end the loop: a bad option further on still yields an error, and main
            // settles which of the two counts.
            o.help = true;
        } else if (arg == "--tcp") {
            error = port(o.tcp);
        } else if (arg == "--pty") {
            o.pty = true;
        } else if (arg == "--tls") {
            error = port(o.tls);
        } else if (arg == "--control") {
            error = port(o.control);
        } else if (arg == "--ofd") {
            error = port(o.ofd);
        } else if (arg == "--cert") {
            error = file(o.tlsFiles.certFile);
        } else if (arg == "--key") {
            error = file(o.tlsFiles.keyFile);
        } else if (arg == "--ca") {
            error = file(o.tlsFiles.caFile);
        } else if (arg == "--cn") {
            error = file(o.tlsFiles.serverName);
        } else if (arg == "--protocol") {
            const char* v = value();
            if (v && std::strcmp(v, "v1") == 0) {
                o.settings.framing = Framing::V1;
            } else if (v && std::strcmp(v, "v2") == 0) {
                o.settings.framing = Framing::V2;
            } else {
                error = "--protocol takes v1 or v2";
            }
        } else if (arg == "--password" || arg == "--admin-password") {
            const char* v = value();
            std::uint32_t n = 0;
            // The 32 bits of n set the upper limit of both passwords; the option's name then picks
            // the one to store.
            if (!v || !number(v, n)) {
                error = arg + " needs a number from 0 to 4294967295";
            } else {
                (arg == "--password" ? o.settings.operatorPassword : o.settings.sysAdminPassword) = n;
            }
        } else if (arg == "--wide-platform") {
            o.settings.widePlatform = true;
        } else if (arg == "--model") {
            const char* v = value();
            auto profile = v ? modelProfileNamed(v) : std::nullopt;
            if (!profile) error = "--model takes legacy, kind0, kind1 or kind2";
            else o.settings.model = *profile;
        } else if (arg == "--tables") {
            const char* v = value();
            if (!v) {
                error = "--tables needs a file";
            } else {
                // parse runs outside the try block of main, so an exception from loading would end
                // the process without a message. Caught here, it becomes an ordinary command-line
                // error.
                try {
                    o.settings.tables = TableStore::load(v);
                } catch (const std::exception& e) {
                    error = std::string("--tables: ") + e.what();
                }
            }
        } else if (arg == "--announce") {
            const char* v = value();
            o.announce = v ? parseAnnounceTarget(v) : std::nullopt;
            if (!o.announce) error = "--announce takes HOST:PORT or HOST:PORT/MS";
        } else if (arg == "--pty-baud") {
            const char* v = value();
            std::uint32_t n = 0;
            // Being a number is not enough: 9601 parses, but it has no termios speed code and is
            // refused here, before any terminal is opened.
            if (!v || !number(v, n) || !LineSpeed::code(n)) {
                error = "--pty-baud needs a line speed the terminal knows, 1200 to 1000000, such as 9600 or 115200";
            } else {
                o.settings.ptyBaud = n;
            }
        } else if (arg == "--answer-prefix") {
            o.settings.responder.v1AnswerPrefix = true;
        } else if (arg == "--sync-sequence") {
            const char* v = value();
            std::uint16_t n = 0;
            if (!v || !number(v, n)) {
                error = "--sync-sequence needs a number from 0 to 65535";
            } else {
                o.settings.responder.v2SyncSequence = n;
            }
        } else {
            error = "unknown option " + arg;
        }
        // The first error ends the reading, so a --help that stands after the bad option is not
        // seen.
        if (!error.empty()) return error;
    }
    // Options of the other framing would silently do nothing.
    if (o.settings.responder.v1AnswerPrefix && o.settings.framing != Framing::V1)
        return "--answer-prefix applies to the byte framing only (--protocol v1)";
    if (o.settings.responder.v2SyncSequence && o.settings.framing != Framing::V2)
        return "--sync-sequence applies to the packet framing only (--protocol v2)";
    // Can only be checked after the loop, because --cert and --key may follow --tls. A path given
    // as an empty string counts as missing.
    if (o.tls && (o.tlsFiles.certFile.empty() || o.tlsFiles.keyFile.empty())) return "--tls needs --cert and --key";
    // TCP is the fallback when neither a terminal nor TLS is asked for: --control 0 alone also
    // opens TCP, --pty alone does not, and --pty with --announce does, since the announcement
    // needs a TCP port.
    if (!o.tcp && (o.announce || (!o.pty && !o.tls))) o.tcp = 0;
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error = parse(argc, argv, options);
    // Tested before the error, so --help followed by a bad option still prints the usage and
    // returns 0.
    if (options.help) {
        std::cout << USAGE << std::flush;
        return 0;
    }
    if (!error.empty()) {
        std::cerr << "orvanta-emulator: " << error << "\n\n" << USAGE;
        // Status 2 marks a bad command line; 1, further down, marks a failure while opening or
        // serving.
        return 2;
    }

    // Every thread inherits the blocked signals; the main thread waits for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Has to come before the Emulator is built and any thread starts. A signal that comes during
    // start-up stays pending and makes sigwait return at once, so it too ends in the orderly stop
    // below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a connection the host has closed could kill the whole process;
    // ignored, the write fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);

    try {
        // Declared before the announcer and the control server, so that on an exception it is
        // destroyed after both of them.
        Emulator emulator(options.settings);
        std::vector<std::string> uris;
        std::unique_ptr<Announcer> announcer;
        if (options.tcp) {
            // With port 0 this call and the one for ::1 each ask for a free port, so the two URIs
            // may differ in port; any other number is used for both addresses.
            const Endpoint v4 = emulator.listenTcp("127.0.0.1", *options.tcp);
            uris.push_back(v4.uri);
            if (options.announce) announcer = emulator.announce(v4, *options.announce);
            try {
                // A machine without IPv6 is no reason to give up: the failure is only reported and
                // the IPv4 endpoint goes on serving. A failure of the IPv4 call above ends the
                // program.
                uris.push_back(emulator.listenTcp("::1", *options.tcp).uri);
            } catch (const std::exception& e) {
                std::cerr << "orvanta-emulator: no IPv6 endpoint: " << e.what() << "\n";
            }
        }
        if (options.pty) uris.push_back(emulator.openPty().uri);
        if (options.tls) uris.push_back(emulator.listenTls(options.tlsFiles, false, *options.tls).uri);
        if (options.ofd) uris.push_back(emulator.listenOperator("127.0.0.1", *options.ofd).uri());
        std::optional<ControlServer> control;
        if (options.control) {
            // Comes last, so the other endpoints asked for are already open when a control client
            // can first connect.
            control.emplace(emulator, *options.control);
            uris.push_back(control->uri());
        }
        // Printed only once every requested endpoint is open, so a failed start leaves no URI on
        // standard output. The flush matters when the output is a pipe: the reader would otherwise
        // wait for lines still held in the buffer.
        for (const auto& uri : uris) std::cout << uri << "\n";
        std::cout << std::flush;

        int received = 0;
        sigwait(&stopSignals, &received);
        // The users of the emulator stop before the emulator itself: first the announcements of
        // its port, then the control server that was given a reference to it.
        announcer.reset();
        if (control) control->stop();
        emulator.stop();
    } catch (const std::exception& e) {
        std::cerr << "orvanta-emulator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
