/*
 * Serves a line-based text protocol on a loopback TCP port, through which an emulator's faults and
 * settings are changed and its journals read. One thread accepts clients and gives each a thread
 * of its own, which cuts the input into lines, hands each to ControlCommands::execute and writes
 * the reply before it takes the next. Changes are answered with OK or ERROR, listings with their
 * lines and a closing END. The threads share the emulator and the stop signal, and stop() triggers
 * that signal before it joins them.
 */
#include "emulator/control/control_server.hpp"

#include <poll.h>

#include <boost/asio/ip/tcp.hpp>
#include <charconv>
#include <optional>
#include <utility>
#include <list>
#include <mutex>
#include <sstream>
#include <thread>

#include "emulator/emulator.hpp"
#include "emulator/model/fs_knobs.hpp"
#include "emulator/session/link.hpp"

namespace orvanta::emulator {

namespace asio = boost::asio;

namespace {

// The reply to "help": every command, and every fault name from the fault table itself.
std::string helpText() {
    std::string out =
        "fault NAME [code=HEX|all] [once|sticky] [value=N] [bytes=HEX]\n"
        "   NAME:";
    for (std::string_view name : faultNames()) {
        out += ' ';
        out += name;
    }
    out +=
        "\n"
        "fs KEY=VALUE ... (marking=none|ok|20|error[:CODE], read-block, write-block, message-length,\n"
        "   notification-block, marking-storage, phase)\n"
        "error-text CODE TEXT (CODE 0-255, TEXT in UTF-8)\n"
        "model kind0|kind1|kind2|legacy\n"
        "print-polls N (short-state answers that show the printer busy after each printing)\n"
        "status-script [MODE,SUBMODE[,busy] ...] (the short states of successive polls; none: off)\n"
        "ofd MODE [body=N] [delay=MS] (MODE whole|short-body|long-body|silent|close|not-listening)\n"
        "clear\n"
        "faults\n"
        "reset\n"
        "requests\n"
        "events\n"
        "receipts\n"
        "END\n";
    return out;
}

// A dash stands for a password or sequence number the record lacks, so the fields of a line stay
// the same.
std::string requestLine(const Journal& journal, const RequestRecord& r) {
    std::ostringstream out;
    out << "conn=" << journal.id() << " code=" << codeHex(r.code) << " password=";
    if (r.password) out << *r.password; else out << '-';
    out << " seq=";
    if (r.sequence) out << *r.sequence; else out << '-';
    out << ' ' << dispositionName(r.disposition) << " result=" << int(r.result) << " request=" << toHex(r.request, 0)
        << " answer=" << toHex(r.answer, 0) << '\n';
    return out.str();
}

// "CODE TEXT": a decimal code of one byte, one blank, then the text to the end of the line.
std::optional<std::pair<std::uint8_t, std::string>> parseErrorText(std::string_view rest, std::string& error) {
    // Only the first blank separates: "17 No paper" gives code 17 and the text "No paper". Without
    // a blank the whole rest is the code and the text is empty.
    const auto blank = rest.find(' ');
    const std::string_view digits = rest.substr(0, blank);
    unsigned code = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size() || code > 255) {
        error = "error-text needs a code 0-255, then the text";
        return std::nullopt;
    }
    const std::string_view text = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return std::pair{static_cast<std::uint8_t>(code), std::string(text)};
}

struct OperatorLine {
    OperatorMode mode = OperatorMode::Whole;
    std::optional<std::size_t> bodySize;
    std::optional<std::chrono::milliseconds> delay;
};

// "MODE [body=N] [delay=MS]".
std::optional<OperatorLine> parseOperatorLine(std::string_view rest, std::string& error) {
    // One message serves every refusal below, so it is set up front. It is filled on success too:
    // the caller must judge by the returned optional.
    error = "ofd takes whole, short-body, long-body, silent, close or not-listening, then body=0-65535 or delay=MS";
    OperatorLine line;
    bool first = true;
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        // Repeated blanks yield empty words, which are passed over and count neither as the mode
        // nor as an option.
        if (word.empty()) continue;
        if (first) {
            const auto mode = operatorModeNamed(word);
            if (!mode) return std::nullopt;
            line.mode = *mode;
            first = false;
            continue;
        }
        const auto equals = word.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = word.substr(0, equals);
        const std::string_view digits = word.substr(equals + 1);
        std::uint32_t value = 0;
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        // A body above 65535 matches neither branch and is refused, so body=70000 is not cut to 16
        // bits. A repeated key overwrites the earlier value.
        if (key == "body" && value <= 0xFFFF) {
            line.bodySize = value;
        } else if (key == "delay") {
            line.delay = std::chrono::milliseconds(value);
        } else {
            return std::nullopt;
        }
    }
    if (first) return std::nullopt;
    return line;
}

}  // namespace

// Picks the command by the text up to the first blank and returns the complete reply, line ends
// included. A trailing CR is dropped, so clients that end lines with CR LF work. Leading blanks
// are kept, so a line that begins with one is answered as an unknown command, as an empty line is.
std::string ControlCommands::execute(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    std::string_view word = line.substr(0, line.find(' '));
    if (word == "fault") {
        std::string error;
        // The min keeps substr within the line: a bare "fault" has 5 characters, and substr(6)
        // would throw, while substr(5) yields an empty argument. The other commands with arguments
        // cut theirs the same way.
        auto knob = parseKnob(line.substr(std::min(line.size(), word.size() + 1)), error);
        if (!knob) return "ERROR " + error + "\n";
        emulator_.faults().add(std::move(*knob));
        return "OK\n";
    }
    if (word == "fs") {
        auto error = emulator_.model().with(
            [&](RegisterState& s) { return applyFsKnobs(s.fs, line.substr(std::min(line.size(), word.size() + 1))); });
        return error ? "ERROR " + *error + "\n" : "OK\n";
    }
    if (word == "error-text") {
        std::string error;
        auto text = parseErrorText(line.substr(std::min(line.size(), word.size() + 1)), error);
        if (!text) return "ERROR " + error + "\n";
        emulator_.model().with([&](RegisterState& s) { s.errorTexts[text->first] = std::move(text->second); });
        return "OK\n";
    }
    if (word == "model") {
        const auto profile = modelProfileNamed(line.substr(std::min(line.size(), word.size() + 1)));
        if (!profile) return "ERROR model takes kind0, kind1, kind2 or legacy\n";
        emulator_.model().with([&](RegisterState& s) { applyModelProfile(s, *profile); });
        return "OK\n";
    }
    if (word == "print-polls") {
        const std::string_view digits = line.substr(std::min(line.size(), word.size() + 1));
        std::uint32_t polls = 0;
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), polls);
        if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size())
            return "ERROR print-polls needs a number 0-4294967295\n";
        emulator_.model().with([&](RegisterState& s) { s.printer.busyPolls = polls; });
        return "OK\n";
    }
    if (word == "status-script") {
        std::string error;
        auto steps = parseStatusSteps(line.substr(std::min(line.size(), word.size() + 1)), error);
        if (!steps) return "ERROR " + error + "\n";
        emulator_.model().with([&](RegisterState& s) { s.statusScript.set(std::move(*steps)); });
        return "OK\n";
    }
    if (word == "ofd") {
        OperatorPeer* peer = emulator_.operatorPeer();
        if (peer == nullptr) return "ERROR no operator peer (start with --ofd PORT)\n";
        std::string error;
        const auto parsed = parseOperatorLine(line.substr(std::min(line.size(), word.size() + 1)), error);
        if (!parsed) return "ERROR " + error + "\n";
        // The line has parsed completely by now, so a bad word changes nothing on the peer. Size
        // and delay, when given, go in before the mode, which is thus switched with them already
        // set.
        if (parsed->bodySize) peer->setBodySize(*parsed->bodySize);
        if (parsed->delay) peer->setDelay(*parsed->delay);
        peer->setMode(parsed->mode);
        return "OK\n";
    }
    if (word == "reset") {
        emulator_.reset();
        return "OK\n";
    }
    if (word == "clear") {
        emulator_.faults().clear();
        return "OK\n";
    }
    if (word == "faults") {
        std::string out;
        for (const Knob& k : emulator_.faults().list()) out += formatKnob(k) + "\n";
        return out + "END\n";
    }
    if (word == "requests") {
        std::string out;
        for (const auto& journal : emulator_.journals())
            for (const auto& r : journal->requests()) out += requestLine(*journal, r);
        return out + "END\n";
    }
    if (word == "events") {
        std::string out;
        for (const auto& journal : emulator_.journals())
            for (const auto& e : journal->events()) out += "conn=" + std::to_string(journal->id()) + " " + e.text + "\n";
        return out + "END\n";
    }
    if (word == "receipts") {
        // Indexed by the numeric value of the receipt kind, so the order has to follow that enum,
        // and a new kind needs an entry at its own position.
        static const char* const kinds[] = {"sale", "buy", "sale-return", "buy-return"};
        std::string out;
        emulator_.model().with([&](RegisterState& state) {
            for (const auto& r : state.books.closedReceipts) {
                std::ostringstream line;
                line << "document=" << r.documentNumber << " kind=" << kinds[static_cast<int>(r.receipt.kind)]
                     << " lines=" << r.receipt.lines.size() << " total=" << r.total << " cash=" << r.payments[0]
                     << " change=" << r.change << '\n';
                out += line.str();
            }
        });
        return out + "END\n";
    }
    if (word == "help") return helpText();
    return "ERROR unknown command: " + std::string(word) + "\n";
}

// What the server's threads work on. io is declared before acceptor, which is constructed from it;
// mutex covers the stopped flag and the adding of client threads.
struct ControlServer::State {
    Emulator& emulator;
    StopSignal stop;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io};
    std::mutex mutex;
    std::list<std::thread> threads;
    std::thread acceptThread;
    bool stopped = false;

    explicit State(Emulator& e) : emulator(e) {}

    // Runs on the client's own thread until the link reads as closed, a reply cannot be written or
    // too much text is pending; a timeout just reads again. It does not test the stop signal
    // itself but hands it to the link.
    void serve(int fd) {
        FdLink link(fd, FdLink::Kind::Socket, stop, true);
        ControlCommands commands(emulator);
        std::string pending;
        std::uint8_t buffer[1024];
        for (;;) {
            std::size_t got = 0;
            auto status = link.read(buffer, sizeof buffer, got, std::chrono::milliseconds(1000));
            if (status == Link::ReadStatus::Closed) return;
            if (status == Link::ReadStatus::Timeout) continue;
            pending.append(reinterpret_cast<const char*>(buffer), got);
            // A runaway client cannot make the emulator hold an endless line.
            if (pending.size() > 65536) return;
            // One read may hold several commands or part of one, so what follows the last newline
            // waits in pending for the next read. A final line without its newline is never
            // executed.
            for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                std::string reply = commands.execute(line);
                if (!link.write(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size())) return;
            }
        }
    }

    void acceptLoop() {
        for (;;) {
            // Built anew each turn, so both revents are 0 after an interrupted poll, and the loop
            // simply polls again.
            pollfd p[2] = {{acceptor.native_handle(), POLLIN, 0}, {stop.fd(), POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[1].revents) return;
            if (!p[0].revents) continue;
            boost::system::error_code ec;
            asio::ip::tcp::socket socket(io);
            acceptor.accept(socket, ec);
            if (ec) continue;
            // release gives the descriptor up without closing it, so the connection outlives the
            // local socket object and passes to serve.
            int fd = socket.release(ec);
            if (ec) continue;
            std::lock_guard lock(mutex);
            threads.emplace_back([this, fd] { serve(fd); });
        }
    }
};

ControlServer::ControlServer(Emulator& emulator, std::uint16_t port) : state_(std::make_unique<State>(emulator)) {
    boost::system::error_code ec;
    asio::ip::tcp::endpoint where(asio::ip::address_v4::loopback(), port);
    auto& a = state_->acceptor;
    a.open(where.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(where, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    // A client can vanish between poll and accept; a blocking accept would then wait where the
    // stop signal is not watched.
    if (!ec) a.non_blocking(true, ec);
    if (ec) throw std::runtime_error("cannot listen for control on port " + std::to_string(port) + ": " + ec.message());
    state_->acceptThread = std::thread([s = state_.get()] { s->acceptLoop(); });
}

ControlServer::~ControlServer() { stop(); }

// Asks the socket rather than keeping the constructor's argument: with port 0 the system chooses,
// and this gives the port really bound.
std::uint16_t ControlServer::port() const { return state_->acceptor.local_endpoint().port(); }

std::string ControlServer::uri() const { return "control://127.0.0.1:" + std::to_string(port()); }

void ControlServer::stop() {
    {
        // Released before the joins, because the accept thread takes the same mutex to add a
        // client and could otherwise never finish. A second call returns here at once, even while
        // the first is still joining.
        std::lock_guard lock(state_->mutex);
        if (state_->stopped) return;
        state_->stopped = true;
    }
    // Has to precede the joins: the accept loop polls without a timeout and would not wake for
    // them.
    state_->stop.trigger();
    // The accept thread goes first: once it has ended nothing adds to the list, which is then
    // walked without the mutex. Threads of clients that left earlier are joined here too.
    state_->acceptThread.join();
    for (auto& t : state_->threads) t.join();
    state_->threads.clear();
}

}  // namespace orvanta::emulator
