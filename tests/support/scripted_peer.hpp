#pragma once
// A scripted byte peer: the far end of a register link in a test.
//
// The test writes a script ("expect these bytes, answer those, wait, close") and hands the peer
// one end of a real link: a connected loopback socket or the master side of a pseudo-terminal.
// The script runs on a thread of its own; every expectation has a deadline, so a silent or
// wrong host never hangs the test. The first mismatch stops the script and is reported by
// `finish`, together with every byte the peer received, so a failing test shows the wire.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvanta::test {

using Bytes = std::vector<std::uint8_t>;

// "02 01 FC FD" (blanks optional) to bytes; throws std::invalid_argument on a bad digit.
Bytes hexBytes(std::string_view hex);
// Bytes to "02 01 FC FD".
std::string toHex(const Bytes& bytes);

class ScriptedPeer {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration defaultWithin{3000};

    ScriptedPeer() = default;
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Script building; each call appends a step and returns the peer for chaining.
    // The next bytes received must be exactly `bytes`, all of them within `within`.
    ScriptedPeer& expect(Bytes bytes, Duration within = defaultWithin);
    ScriptedPeer& expect(std::string_view hex, Duration within = defaultWithin) {
        return expect(hexBytes(hex), within);
    }
    // `bytes` must arrive `times` times in a row (a resent request).
    ScriptedPeer& expectRepeated(std::string_view hex, int times, Duration within = defaultWithin);
    // Nothing at all may arrive for `quiet`.
    ScriptedPeer& expectSilence(Duration quiet);
    // Writes `bytes` in one write.
    ScriptedPeer& send(Bytes bytes);
    ScriptedPeer& send(std::string_view hex) { return send(hexBytes(hex)); }
    // Writes `bytes` one byte per write, `gap` apart.
    ScriptedPeer& sendBytewise(std::string_view hex, Duration gap);
    // Sleeps; bytes that arrive meanwhile stay queued for the next expectation.
    ScriptedPeer& wait(Duration pause);
    // Receives and keeps whatever arrives for `span` without judging it.
    ScriptedPeer& drain(Duration span);
    // Closes the link (the host sees end of stream or a hang-up).
    ScriptedPeer& close();

    // Takes ownership of `fd` and runs the script on its own thread.
    void start(int fd);
    // The same with a descriptor the script's thread first obtains from `connect` (an accept
    // on a listener, for a host that connects only when it opens its link); -1 fails the script.
    void start(std::function<int()> connect);
    // Waits for the script to end (at most `limit`), then returns "" when every step passed,
    // else a description of the first failure and of all bytes received.
    std::string finish(Duration limit = Duration{10000});

    // Every byte received so far, in order.
    Bytes received() const;

private:
    enum class Kind { Expect, Silence, Send, SendBytewise, Wait, Drain, Close };
    struct Step {
        Kind kind;
        Bytes bytes;
        Duration span{0};
        int times{1};
    };

    void run();
    bool runStep(std::size_t index, const Step& step);
    bool receiveUntil(std::size_t count, std::chrono::steady_clock::time_point until);
    bool writeAll(const std::uint8_t* data, std::size_t size);
    void fail(std::string why);
    bool stopped() const;

    std::vector<Step> script_;
    int fd_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    Bytes received_;
    std::size_t consumed_ = 0;  // received bytes already matched by earlier steps
    std::string failure_;
    bool done_ = false;
    bool stop_ = false;  // set by `finish` when the script overran its limit
};

}  // namespace orvanta::test
