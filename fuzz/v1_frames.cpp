// The byte framing's reading side over whatever a register may send: the link set-up
// (ENQ until NAK, a held frame taken and dropped) and the answers to a few commands, in the
// framed and the plain-transfer form, arriving in pieces of any size. Every exchange must end
// with a result, within its deadline, without reading or writing past the answer buffer.
//
// Input: one settings byte, then what the register sends as pieces, each a length byte and
// that many bytes. One read takes at most the rest of the current piece, so a piece is what
// has arrived when the host looks; an empty piece is a read that found nothing in time.
//   settings bit 0   plain transfer from the start
//   settings bit 1   ENQ before every command
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "device/protocol/base_command.hpp"
#include "device/protocol/exceptions.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/service_commands.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/logger.hpp"

namespace {

// The register's side of the link: takes every byte written, answers reads from the script.
// When the script is used up the register has hung up: reads fail and the link reports
// closed, as a dropped connection does.
class ScriptedRegister final : public ventrix::IoLayer {
public:
    explicit ScriptedRegister(std::span<const std::uint8_t> script) : IoLayer(logger(), true, false), script_(script) {}
    ~ScriptedRegister() override { close(); }

    bool isNetwork() const override { return true; }
    bool isOpen() const override { return IoLayer::isOpen() && !hungUp_; }

    std::int64_t writeSome(const void*, std::size_t size) override {
        return hungUp_ ? -1 : static_cast<std::int64_t>(size);
    }
    std::int64_t readSome(void* data, std::size_t size) override {
        if (pieceLeft_ == 0) {
            if (next_ == script_.size()) {
                hungUp_ = true;
                return -1;
            }
            const std::size_t length = script_[next_++];
            pieceLeft_ = std::min(length, script_.size() - next_);
            if (pieceLeft_ == 0) return 0;
        }
        const std::size_t n = std::min(size, pieceLeft_);
        std::memcpy(data, script_.data() + next_, n);
        next_ += n;
        pieceLeft_ -= n;
        return static_cast<std::int64_t>(n);
    }
    using IoLayer::readSome;
    using IoLayer::writeSome;

protected:
    bool doOpen() override { return true; }
    void doClose() override {}

private:
    static std::shared_ptr<spdlog::logger> logger() {
        static const auto shared = ventrix::getLogger("ScriptedRegister");
        return shared;
    }

    std::span<const std::uint8_t> script_;
    std::size_t next_ = 0;
    std::size_t pieceLeft_ = 0;
    bool hungUp_ = false;
};

using Beep = orvanta::TemplatePasswordCommand<0x13, orvanta::BaseOperatorNumberResponse>;

// Each exchange has a deadline of its own. Reads here never block, so only a framing that
// waits without reading can come near it.
constexpr std::chrono::milliseconds kTimeout{250};

// What the scheduler of a busy machine may add to a deadline; no step may take longer than its
// deadline and this.
constexpr std::chrono::milliseconds kSlack{2000};

class StepClock {
public:
    ~StepClock() { FUZZ_CHECK(std::chrono::steady_clock::now() - start_ <= kTimeout + kSlack); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

template <class Command>
void exchange(orvanta::ProtocolV1& protocol, const Command& command) {
    StepClock clock;
    try {
        const auto answer = protocol.send<typename Command::Response>(command);
        (void)answer;
    } catch (const orvanta::Exception&) {
        // An answer that does not decode is reported this way; the framing has done its part.
    }
}

bool connect(orvanta::ProtocolV1& protocol) {
    StepClock clock;
    return protocol.connect();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t settings = data[0];
    auto transport = std::make_unique<ScriptedRegister>(std::span(data + 1, size - 1));
    orvanta::ProtocolV1 protocol(std::move(transport));
    protocol.setTimeout(kTimeout);
    protocol.setAckTimeout(kTimeout);
    protocol.setEnqMode(settings & 0x02 ? orvanta::ProtocolV1::EnqEnforced : orvanta::ProtocolV1::EnqAuto);
    if (settings & 0x01) protocol.setPlainTransfer(true);
    if (!connect(protocol)) return 0;
    exchange(protocol, Beep(30));
    exchange(protocol, orvanta::ReadNonResettableAmountsCommand());
    exchange(protocol, Beep(30));
    return 0;
}
