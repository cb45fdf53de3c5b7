/*
 * Gives the benchmarks their loopback sockets, a peer thread, timers and runs in a fresh process.
 * LoopbackPeer polls its connections on one thread and hands each ready one to the benchmark's
 * callback, while BareClient is the plain client end. Rounds times its contenders in the
 * constructor and keeps one value per contender and round, from which ratios and medians are
 * computed afterwards. countersFromFreshProcess starts this same program again and copies the
 * counters out of its JSON output.
 */
#include "bench/bench_support.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace orvanta::bench {

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        // MSG_NOSIGNAL makes a closed connection an error return here; a SIGPIPE would by default
        // end the whole benchmark process.
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// TCP may deliver a message in pieces, so reads continue until the count is met. A connection
// closed midway gives false, even though part of the data is already in the buffer.
bool receiveAll(int fd, std::uint8_t* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

LoopbackPeer::LoopbackPeer(ServeOne serveOne) : serveOne_(std::move(serveOne)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays zero, so the kernel picks a free one at bind and getsockname reads it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("no loopback listener");
    port_ = ntohs(address.sin_port);
    // The thread starts last because run() uses the listener and the wake pipe at once.
    thread_ = std::thread([this] { run(); });
}

void LoopbackPeer::run() {
    struct Connection {
        int fd;
        std::shared_ptr<void> state;
    };
    std::vector<Connection> connections;
    std::vector<pollfd> watched;
    for (;;) {
        // The list is rebuilt on each pass since connections come and go. The wake pipe and the
        // listener hold slots 0 and 1, so connection k is at slot k + 2.
        watched.assign({{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}});
        for (const auto& c : connections) watched.push_back({c.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents != 0) break;
        if (watched[1].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // Without no-delay the kernel may hold a small answer back until earlier data is
                // acknowledged, and that wait would enter the timings.
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                // The state starts null, for the callback to fill. The new connection has no slot
                // in watched yet, so it is first served after the next poll.
                connections.push_back({fd, nullptr});
            }
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            // Hang-ups and errors count as well as input: the callback then meets the failed read
            // and returns false.
            if (watched[i].revents == 0) continue;
            auto& c = connections[i - 2];
            if (!serveOne_(c.fd, c.state)) {
                ::close(c.fd);
                // Only marked here; erasing inside the loop would shift the later connections away
                // from their poll slots.
                c.fd = -1;
            }
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (const auto& c : connections) ::close(c.fd);
}

// The byte in the pipe ends the poll loop. The descriptors are closed only after the join, when
// the thread can no longer use them.
LoopbackPeer::~LoopbackPeer() {
    const char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

BareClient::BareClient(std::uint16_t port, const char* refusal) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error(refusal);
}

BareClient::~BareClient() { ::close(fd_); }

Rounds::Rounds(const std::vector<std::function<void()>>& contenders, int rounds, int callsPerRound)
    : nanos_(contenders.size()) {
    using Clock = std::chrono::steady_clock;
    const std::size_t n = contenders.size();
    // Round -1 is the warm-up: it runs in the unrotated order and its times are dropped. With
    // three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t k = 0; k < n; ++k) {
            // The order rotates, so that no contender always follows the same one.
            const std::size_t which = (k + static_cast<std::size_t>(std::max(round, 0))) % n;
            const auto start = Clock::now();
            for (int call = 0; call < callsPerRound; ++call) contenders[which]();
            const auto nanos = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            if (round >= 0) nanos_[which].push_back(nanos / callsPerRound);
        }
    }
}

namespace {

// Interpolates between the two nearest sorted values: for {1, 2, 3, 5} and q = 0.75 the position
// is 2.25, giving 3 + 2 * 0.25 = 3.5. The vector is taken by value because it gets sorted; the
// caller's stays in round order, which ratio() relies on.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

}  // namespace

// Divides the times of the same round before taking quantiles, so load that slows both sides
// largely cancels. Ratios 1.0, 1.1, 1.2, 1.3 and 1.5 give the median 1.2 and the spread (1.3 -
// 1.1) / 2 = 0.1.
Ratio Rounds::ratio(std::size_t figure, std::size_t baseline) const {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < nanos_[figure].size(); ++round)
        ratios.push_back(nanos_[figure][round] / nanos_[baseline][round]);
    return {quantile(ratios, 0.5), (quantile(ratios, 0.75) - quantile(ratios, 0.25)) / 2};
}

double Rounds::medianNanos(std::size_t contender) const { return quantile(nanos_[contender], 0.5); }

void reportRatio(benchmark::State& state, const std::string& name, const Ratio& ratio) {
    state.counters["vs_" + name] = ratio.median;
    state.counters["vs_" + name + "_spread"] = ratio.spread;
}

bool inFreshProcess() { return std::getenv("ORVANTA_BENCH_FRESH_PROCESS") != nullptr; }

bool countersFromFreshProcess(benchmark::State& state, const std::string& name,
                              const std::map<std::string, std::string>& environment) {
    // The inherited log settings are removed first, so the child sees only those the caller passes
    // in `environment`.
    std::string command = "env -u ORVANTA_LOG_FLAGS -u ORVANTA_DEBUG_CONSOLE -u ORVANTA_LOG_PATH ORVANTA_BENCH_FRESH_PROCESS=1";
    // A shell reads this line, so a value must not contain a single quote.
    for (const auto& [key, value] : environment) command += " " + key + "='" + value + "'";
    // The path uses this process's own number, since /proc/self would mean whichever process opens
    // it. The filter accepts the name alone or followed by a slash, as in
    // FreshBeepV1/iterations:1, but no longer name that starts the same.
    command += " /proc/" + std::to_string(::getpid()) + "/exe --benchmark_filter='^" + name +
               "(/|$)' --benchmark_format=json 2>/dev/null";
    std::string output;
    for (auto _ : state) {
        output.clear();
        FILE* child = ::popen(command.c_str(), "r");
        if (child == nullptr) {
            state.SkipWithError("cannot run the fresh process");
            return false;
        }
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
        ::pclose(child);
    }
    // The child's JSON holds one run; its counters follow "iterations" as "name": number
    // members, and the run's error text, when it failed, as "error_message".
    if (const auto error = output.find("\"error_message\": \""); error != std::string::npos) {
        // 18 is the length of the searched text, so `from` is the first character of the message.
        const auto from = error + 18;
        state.SkipWithError(output.substr(from, output.find('"', from) - from).c_str());
        return false;
    }
    const auto run = output.find("\"iterations\": ");
    if (run == std::string::npos) {
        state.SkipWithError(("no figures from the fresh process of " + name).c_str());
        return false;
    }
    // Members the benchmark library writes for every run; copying them would mix the child's
    // timing into this benchmark's counters.
    static const char* const harness[] = {"real_time", "cpu_time", "time_unit", "iterations",
                                          "repetitions", "repetition_index", "threads", "family_index",
                                          "per_family_instance_index"};
    // Walks the quoted strings up to the brace that closes the run. A string not followed by a
    // colon is a value, and a key whose value does not parse as a number is passed over, so
    // "time_unit" and its unit both drop out.
    for (std::size_t at = output.find('"', run); at != std::string::npos && at < output.find('}', run);
         at = output.find('"', at)) {
        const auto end = output.find('"', at + 1);
        const std::string key = output.substr(at + 1, end - at - 1);
        at = end + 1;
        if (output.compare(at, 2, ": ") != 0) continue;
        char* after = nullptr;
        const double value = std::strtod(output.c_str() + at + 2, &after);
        if (after == output.c_str() + at + 2) continue;
        if (std::find(std::begin(harness), std::end(harness), key) == std::end(harness)) state.counters[key] = value;
    }
    return true;
}

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the X's in this buffer, which then holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The older slice timers, which some benchmarks still report through.
namespace {

using Clock = std::chrono::steady_clock;

// Calls `f` for about 20 ms; adds the time taken and the number of calls.
void slice(const std::function<void()>& f, double& nanos, std::size_t& runs) {
    const auto start = Clock::now();
    auto now = start;
    // Testing after the call guarantees at least one run, so the divisions by the run count never
    // meet zero. A call longer than 20 ms is timed in full.
    do {
        f();
        ++runs;
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(20));
    nanos += std::chrono::duration<double, std::nano>(now - start).count();
}

double nanosPerCallInOneSlice(const std::function<void()>& f) {
    double nanos = 0;
    std::size_t runs = 0;
    slice(f, nanos, runs);
    return nanos / static_cast<double>(runs);
}

}  // namespace

// The first call of each side is untimed warm-up. Time and calls are then summed over ten slices,
// so each figure is a mean over about 200 ms.
Figures nanosPerCall(const std::function<void()>& work, const std::function<void()>& baseline) {
    work();
    baseline();
    double workNanos = 0, baselineNanos = 0;
    std::size_t workRuns = 0, baselineRuns = 0;
    for (int round = 0; round < 10; ++round) {
        slice(work, workNanos, workRuns);
        slice(baseline, baselineNanos, baselineRuns);
    }
    return {workNanos / static_cast<double>(workRuns), baselineNanos / static_cast<double>(baselineRuns)};
}

RoundRatios medianRatio(const std::function<void()>& work, const std::function<void()>& baseline) {
    work();
    baseline();
    std::vector<double> ratios, works;
    for (int round = 0; round < 15; ++round) {
        const double w = nanosPerCallInOneSlice(work);
        // The baseline slice follows its work slice directly, so both sides of a ratio see similar
        // load.
        ratios.push_back(w / nanosPerCallInOneSlice(baseline));
        works.push_back(w);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(works.begin(), works.end());
    // With 15 rounds, index 7 is the middle value. The two medians are picked separately and may
    // come from different rounds.
    return {works[works.size() / 2], ratios[ratios.size() / 2], ratios.back() / ratios.front()};
}

const std::vector<std::string>& receiptItemNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost no formatting.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 1; i <= kReceiptItems; ++i) list.push_back(fmt::format("Молоко 3,2% №{} пастеризованное", i));
        return list;
    }();
    return names;
}

}  // namespace orvanta::bench
