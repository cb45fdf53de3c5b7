#pragma once
// What the benchmarks share.
//
// The method: a figure and its baseline run side by side in the same process, against the
// same peer, in interleaved rounds (a round runs each contender for a batch of calls, in an
// order that rotates from round to round), and the figure is the median of the per-round
// ratios, reported with its spread (half the distance between the quartiles). On a shared
// machine the load moves between rounds, and both sides of a ratio see the same load.
//
// Loopback figures get one peer thread that serves every connection of the benchmark, so
// the figure and its baseline also wait on the same thread.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace benchmark {
class State;
}

namespace orvanta::bench {

// Blocking transfers of exactly `size` bytes; false when the peer has gone.
bool sendAll(int fd, const std::uint8_t* data, std::size_t size);
bool receiveAll(int fd, std::uint8_t* data, std::size_t size);
inline bool sendAll(int fd, const std::vector<std::uint8_t>& bytes) { return sendAll(fd, bytes.data(), bytes.size()); }

// One loopback listener and one thread that serves every connection made to it. `serveOne`
// is called on that thread whenever a connection has input, with the connection's own state
// (made by `makeState` at accept); it handles one request, blocking on that connection as
// long as it needs, and returns false when the client has gone.
class LoopbackPeer {
public:
    using ServeOne = std::function<bool(int fd, std::shared_ptr<void>& state)>;
    explicit LoopbackPeer(ServeOne serveOne);
    // Shutting the listener down and waking the thread ends it, whatever its clients do.
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    void run();

    ServeOne serveOne_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A blocking loopback socket with no-delay, as lean as a client can be. `refusal` is the
// text thrown when the connection fails.
class BareClient {
public:
    BareClient(std::uint16_t port, const char* refusal);
    ~BareClient();
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// A ratio of two contenders over the rounds: the median and half the interquartile range.
struct Ratio {
    double median = 0;
    double spread = 0;
};

// Nanoseconds per call of each contender in each round.
class Rounds {
public:
    // Runs `rounds` rounds of `callsPerRound` calls of every contender, after one warm-up
    // round that is not kept.
    Rounds(const std::vector<std::function<void()>>& contenders, int rounds, int callsPerRound);

    Ratio ratio(std::size_t figure, std::size_t baseline) const;
    // The median time of one call.
    double medianNanos(std::size_t contender) const;

private:
    std::vector<std::vector<double>> nanos_;  // [contender][round]
};

// Reports `ratio` as the counters vs_<name> and vs_<name>_spread, which the ratio table of
// scripts/bench shows as one figure.
void reportRatio(benchmark::State& state, const std::string& name, const Ratio& ratio);

// Runs the benchmark `name` of this program in a fresh process with `environment` added (the
// log sink and the log-flag word are chosen once per process) and reports the counters of
// its run as this benchmark's. False, with the benchmark skipped, when the child gave none.
bool countersFromFreshProcess(benchmark::State& state, const std::string& name,
                              const std::map<std::string, std::string>& environment);

// True in a process started by countersFromFreshProcess: the benchmarks that only such a
// process runs register themselves then.
bool inFreshProcess();

// A folder of its own under the temporary directory, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Nanoseconds per call of `work` and of `baseline`, timed in alternating slices of about 20 ms.
struct Figures {
    double work;
    double baseline;
};
Figures nanosPerCall(const std::function<void()>& work, const std::function<void()>& baseline);

// 15 rounds of about 20 ms of `work`, each followed by as long of `baseline`: the median time
// per call of the work, the median of the rounds' ratios (work over baseline) and their spread
// (highest ratio over lowest), which a machine's passing load cannot tilt as it can a total.
struct RoundRatios {
    double workNanos;
    double median;
    double spread;
};
RoundRatios medianRatio(const std::function<void()>& work, const std::function<void()>& baseline);

// The item names of the 100-line receipt rows, Cyrillic with a number each, made once: the
// facade converts them on every sale.
const std::vector<std::string>& receiptItemNames();
inline constexpr int kReceiptItems = 100;

}  // namespace orvanta::bench
