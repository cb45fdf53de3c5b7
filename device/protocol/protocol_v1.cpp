#include "device/protocol/protocol_v1.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "device/protocol/answer_secrets.hpp"
#include "device/protocol/service_commands.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

std::shared_ptr<spdlog::logger> makeLogger(const void* self) {
    return ventrix::getLogger(fmt::format("ProtocolV1_{}", self));
}

}  // namespace

ProtocolV1::ProtocolV1(std::unique_ptr<ventrix::IoLayer> transport)
    : PrinterProtocol(std::move(transport), makeLogger(this), bufferSizeV1, CommandContext::kProtocolV1) {}

ProtocolV1::~ProtocolV1() { disconnect(); }

std::uint8_t ProtocolV1::lrc(std::span<const std::uint8_t> bytes, std::uint8_t start) {
    for (auto b : bytes) start ^= b;
    return start;
}

void ProtocolV1::setAckTimeout(const std::chrono::milliseconds& value) {
    if (value == ackTimeout_) return;
    ackTimeout_ = value;
    if (timeout() < value) logger()->warn("ACK timeout > timeout");
    if (value < std::chrono::milliseconds(1000)) logger()->warn("ack_timeout too short <1 second");
}

void ProtocolV1::setPlainTransfer(bool on) {
    if (on == plainTransfer_) return;
    plainTransfer_ = on;
    logger()->info("plain transfer mode {}", on ? "enabled" : "disabled");
}

void ProtocolV1::setIoTimeout(std::chrono::milliseconds value) { io().setTimeout(value); }

bool ProtocolV1::open() {
    if (transport() == nullptr) return false;
    const Deadline link(timeout());
    setIoTimeout(timeout());
    if (!io().open()) {
        inStep_ = false;
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) io().clearInput();
        if (!io().isOpen()) {
            inStep_ = false;
            return false;
        }
        if (synchronize(link)) {
            inStep_ = true;
            return true;
        }
        inStep_ = false;
        if (link.expired()) {
            logger()->error("can't get NAK in {}ms. stopping...", link.elapsed().count());
            return false;
        }
    }
}

void ProtocolV1::onConnected() {
    if (switchOnConnect_) switchToPlainTransfer();
}

void ProtocolV1::close() {
    PrinterProtocol::close();
    plainTransfer_ = false;
}

void ProtocolV1::idleUntil(const Deadline& deadline) {
    std::uint8_t sink[64];
    while (!deadline.expired()) {
        setIoTimeout(deadline.remaining());
        if (io().read(sink, sizeof sink) < 0) return;
    }
}

// Brings the link into step: ENQ until the register answers NAK. A frame the register still
// holds (the answer to a command whose answer was lost) is taken, acknowledged and dropped.
bool ProtocolV1::synchronize(const Deadline& deadline) {
    if (plainTransfer_) return true;
    enum class State { SendEnq, ReadReply, Inspect, WaitFrame, SendAck };
    auto state = State::SendEnq;
    std::size_t held = 0;
    std::size_t index = 0;
    auto* buf = syncBuffer_.data();
    const std::size_t size = syncBuffer_.size();
    // Reads more after the held bytes: false on a transport failure.
    const auto readMore = [&] {
        const auto n = io().read(buf + held, size - held);
        if (n < 0) return false;
        held += static_cast<std::size_t>(n);
        return true;
    };
    for (;;) {
        setIoTimeout(deadline.remaining());
        switch (state) {
        case State::SendEnq: {
            io().clearInput();
            held = index = 0;
            const auto n = io().write(&ENQ, 1);
            if (n < 0) return false;
            if (n == 1) state = State::ReadReply;
            break;
        }
        case State::ReadReply: {
            const auto before = held;
            if (!readMore()) {
                logger()->error("read failed");
                return false;
            }
            if (held > before) state = State::Inspect;
            break;
        }
        case State::Inspect:
            if (buf[index] == NAK) {
                // Nothing is pending any more, and every copy the register sent before this
                // NAK has come in ahead of it: no answer that follows can be a copy.
                lastAnswerSize_ = 0;
                return true;
            }
            if (buf[index] == ACK) {
                // The frame starts here; move it to the front so that a whole frame fits.
                std::memmove(buf, buf + index, held - index);
                held -= index;
                index = 0;
                state = State::WaitFrame;
            } else if (buf[index] == PREFIX) {
                // Prefixes are skipped; those already looked at make room for more input, so
                // that a long run of them never fills the buffer and leaves nothing to read into.
                if (++index >= held) {
                    held = index = 0;
                    state = State::ReadReply;
                }
            } else {
                state = State::SendEnq;
            }
            break;
        case State::WaitFrame:
            // ACK STX LEN DATA LRC: a frame that cannot turn out right is waited on until the
            // deadline, and nothing is sent for it.
            if (held >= 2 && buf[1] != STX) {
                idleUntil(deadline);
                return false;
            }
            if (held < 3 || held < std::size_t{buf[2]} + 4) {
                if (!readMore()) return false;
                break;
            }
            if (lrc({buf + 2, std::size_t{buf[2]} + 1u}) != buf[3 + buf[2]]) {
                idleUntil(deadline);
                return false;
            }
            state = State::SendAck;
            break;
        case State::SendAck: {
            const auto n = io().write(&ACK, 1);
            if (n < 0) return false;
            if (n == 1) state = State::SendEnq;
            break;
        }
        }
        if (deadline.expired()) return false;
    }
}

void ProtocolV1::remember(std::span<const std::uint8_t> frame) {
    std::copy(frame.begin(), frame.end(), lastAnswer_.begin());
    lastAnswerSize_ = frame.size();
}

bool ProtocolV1::isLastAnswer(std::span<const std::uint8_t> frame) const {
    return frame.size() == lastAnswerSize_ && std::equal(frame.begin(), frame.end(), lastAnswer_.begin());
}

bool ProtocolV1::writeAll(std::span<const std::uint8_t> bytes, const Deadline& deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        setIoTimeout(deadline.remaining());
        const auto n = io().write(bytes.data() + sent, bytes.size() - sent);
        if (n < 0) return false;
        sent += static_cast<std::size_t>(n);
        if (sent < bytes.size() && deadline.expired()) return false;
    }
    return true;
}

int ProtocolV1::sendFrame(ByteStream& frame, const Deadline& deadline) {
    SecretMarks marks;
    const auto* data = frame.buffer().data();
    for (const auto& secret : frame.secretRanges()) marks.mark(data + secret.offset, secret.size);
    return writeAll({data, frame.size()}, deadline) ? 0 : kResultIoError;
}

int ProtocolV1::transfer(const BaseCommand& command, CommandScope& scope) {
    if (!command.isValid(&context())) return kResultInvalidCommand;
    const Deadline& deadline = scope.deadline();
    ByteStream& stream = scope.stream();

    // The frame is built first: a command too long for the one-byte LEN is refused before a
    // single byte (an ENQ included) goes out. The synchronisation has a buffer of its own.
    const RequestScratch::Request request(request_, command, context());
    const std::size_t dataLength = request.size();
    if (dataLength > largestCommand()) return kResultInvalidCommand;
    stream.reset(false);
    if (!plainTransfer_) stream.write({&STX, 1});
    const std::uint32_t lenOffset = stream.size();
    const auto length = static_cast<std::uint8_t>(dataLength);
    stream.write({&length, 1});
    request.writeTo(stream);
    auto& buf = stream.buffer();
    if (!plainTransfer_) {
        const std::uint8_t check = lrc({buf.data() + lenOffset, dataLength + 1});
        stream.write({&check, 1});
    }

    // Bytes waiting now can only be a copy of the last answer (the register took its ACK for
    // ENQ) or what is left of an exchange: they are dropped, and the link is brought into step
    // before the request goes out, so that the register holds nothing that could pass for
    // this request's answer.
    if (io().hasInput()) {
        io().clearInput();
        inStep_ = false;
    }
    if (enqMode_ == EnqEnforced || !inStep_) {
        setIoTimeout(deadline.remaining());
        inStep_ = synchronize(deadline);
        if (!inStep_) return kResultIoError;
    }
    if (deadline.expired() || sendFrame(stream, deadline) != 0) {
        inStep_ = false;
        return kResultIoError;
    }
    for (;;) {
        const int r = readAnswer(stream.buffer(), scope);
        if (r == 0) return 0;
        inStep_ = false;
        if (r == kResultIoError || deadline.expired()) return kResultIoError;
        // A rejected answer (-11) is not acknowledged; the register may send it again.
    }
}

int ProtocolV1::readAnswer(std::vector<std::uint8_t>& buffer, CommandScope& scope) {
    const Deadline& deadline = scope.deadline();
    bool ackSeen = plainTransfer_;
    const std::size_t header = plainTransfer_ ? 1 : 4;
    std::size_t held = 0;
    auto* buf = buffer.data();
    const std::size_t size = buffer.size();
    const bool ownAckLimit = ackTimeout_ != deadline.timeout();
    // A password the answer carries back stays hidden in the trace of the reads below.
    std::optional<V1AnswerSecrets> secrets;
    if (const auto marked = scope.command().secretAnswerBytes(); !marked.empty())
        secrets.emplace(buf, size, plainTransfer_, marked);

    const auto failed = [&] {
        inStep_ = false;
        return kResultIoError;
    };
    // Reads more after the held bytes: how many came (0 included), or -1.
    const auto readMore = [&]() -> std::int64_t {
        const auto remaining = deadline.remaining();
        if (remaining.count() < 0) return kResultIoError;
        setIoTimeout(remaining);
        if (!ackSeen && ownAckLimit) {
            const auto left = ackTimeout_ - deadline.elapsed();
            if (left.count() <= 0) {
                logger()->warn("ack timeout...stopping");
                return kResultIoError;
            }
            // The acknowledgement limit can only shorten the wait: the exchange's deadline
            // bounds every read of it.
            setIoTimeout(std::min(left, remaining));
        }
        if (held == size) {
            // A buffer full of bytes that never formed a frame: nothing later can fix it.
            idleUntil(deadline);
            return kResultIoError;
        }
        const auto n = io().read(buf + held, size - held);
        if (n > 0) held += static_cast<std::size_t>(n);
        return n;
    };
    // Held bytes still to be looked at before reading more (those behind a stale frame).
    bool unread = false;
    // How far an answer equal to the last one has been checked (see below).
    enum class Check { None, Asked, Copy };
    auto check = Check::None;
    for (;;) {
        if (!unread) {
            const auto n = readMore();
            if (n < 0) return failed();
            if (n == 0) {
                if (deadline.expired()) return failed();
                continue;
            }
        }
        unread = false;
        std::size_t skip = 0;
        if (!plainTransfer_) {
            if (buf[0] == ACK) {
                ackSeen = true;
            } else if (buf[0] == PREFIX) {
                if (held < 2 || buf[1] != ACK) {
                    if (deadline.expired()) return failed();
                    continue;
                }
                ackSeen = true;
                skip = 1;
            } else {
                logger()->error("only 06 or FF expected here, got {:02X}", buf[0]);
                return kResultProtocolError;
            }
        }
        if (held < header + skip) {
            if (deadline.expired()) return failed();
            continue;
        }
        std::size_t length;
        std::size_t frameSize;
        if (plainTransfer_) {
            length = buf[0];
            frameSize = length + 1;
        } else {
            if (buf[skip + 1] != STX) {
                if (deadline.expired()) return failed();
                continue;
            }
            length = buf[skip + 2];
            frameSize = skip + length + 4;
        }
        while (held < frameSize) {
            if (deadline.expired()) return failed();
            setIoTimeout(deadline.remaining());
            const auto more = io().read(buf + held, size - held);
            if (more <= 0) return failed();
            held += static_cast<std::size_t>(more);
        }
        ByteStream& stream = scope.stream();
        if (plainTransfer_) {
            stream.setEnd(ByteStream::Position(static_cast<std::uint32_t>(length + 1)));
            stream.setPosition(ByteStream::Position(1));
            return 0;
        }
        if (lrc({buf + skip + 2, length + 1}) != buf[skip + 3 + length]) {
            inStep_ = false;
            return kResultProtocolError;
        }
        const std::span<const std::uint8_t> frame{buf + skip, frameSize - skip};
        const auto dropFrame = [&] {
            std::memmove(buf, buf + frameSize, held - frameSize);
            held -= frameSize;
            unread = held > 0;
        };
        if (check == Check::None) {
            // The register sends one answer per request. A frame with another behind it is one
            // it sent again before this request came, having taken the ACK of the last answer
            // for ENQ: it is dropped unacknowledged and what follows is read.
            const bool frameFollows = held > frameSize && (buf[frameSize] == ACK || buf[frameSize] == PREFIX);
            if (frameFollows) {
                dropFrame();
                ackSeen = false;
                continue;
            }
            // A copy the register sends again is always the answer acknowledged last, byte for
            // byte; an answer that differs from it is this request's. One that equals it may be
            // either, so the register is asked what it holds: ENQ brings its unacknowledged
            // answer to this request again, and the ACK behind it takes that answer off its
            // hands. Had the frame been a copy, this request's own answer comes first.
            if (isLastAnswer(frame)) {
                static constexpr std::uint8_t askAgain[] = {ENQ, ACK};
                if (!writeAll(askAgain, deadline)) return failed();
                dropFrame();
                check = Check::Asked;
                continue;
            }
            if (!writeAll({&ACK, 1}, deadline)) return failed();
        } else if (check == Check::Asked && !isLastAnswer(frame)) {
            // The frame checked was a copy; this is the request's answer, and what the register
            // sends for the ENQ is this answer again (already acknowledged): that one is taken.
            dropFrame();
            check = Check::Copy;
            continue;
        }
        // The request's answer: one unlike the last, or what the register sent for the ENQ.
        remember(frame);
        stream.setEnd(ByteStream::Position(static_cast<std::uint32_t>(skip + length + 3)));
        stream.setPosition(ByteStream::Position(static_cast<std::uint32_t>(skip + 3)));
        return 0;
    }
}

bool ProtocolV1::switchToPlainTransfer() {
    logger()->info("trying to switch to plain transfer");
    if (transport() == nullptr || !io().isNetwork()) {
        logger()->warn("plain transfer does not supported by underlying IO layer");
        return false;
    }
    try {
        const auto answer = send<BaseResponse>(PlainTransferModeOnCommand());
        if (answer.result != 0) {
            logger()->error("failed to switch to plain transfer: {}", errorText(answer.result, currentLanguage()));
            return false;
        }
        if (!plainTransfer_) setPlainTransfer(true);
        logger()->info("successfully switched to plain transfer mode!");
        return true;
    } catch (const std::exception& e) {
        logger()->error("failed to switch to plain transfer: {}", e.what());
    } catch (...) {
        logger()->error("failed to switch to plain transfer: {}", "unknown error");
    }
    return false;
}

}  // namespace orvanta
