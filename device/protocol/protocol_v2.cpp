#include "device/protocol/protocol_v2.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "device/protocol/answer_secrets.hpp"
#include "device/protocol/command_effects.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

// 8F, LEN 00 00, no sequence number and no data, the CRC of the two LEN bytes.
constexpr std::uint8_t synchronisationPacket[] = {0x8F, 0x00, 0x00, 0x0F, 0x1D};

std::shared_ptr<spdlog::logger> makeLogger(const void* self) {
    return ventrix::getLogger(fmt::format("ProtocolV2_{}", self));
}

std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// CRC-16/CCITT-FALSE eight bytes a step: table k gives the CRC of a byte followed by k zero
// bytes, so the bytes of a step are looked up independently of each other.
constexpr std::size_t kCrcSlice = 8;
using CrcTables = std::array<std::array<std::uint16_t, 256>, kCrcSlice>;
constexpr CrcTables kCrcTables = [] {
    CrcTables tables{};
    for (unsigned b = 0; b < 256; ++b) {
        auto crc = static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
        tables[0][b] = crc;
    }
    for (std::size_t k = 1; k < kCrcSlice; ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::uint16_t previous = tables[k - 1][b];
            tables[k][b] = static_cast<std::uint16_t>(previous << 8 ^ tables[0][previous >> 8]);
        }
    }
    return tables;
}();

constexpr std::size_t headerSize = 5;  // start byte, LEN, SEQ

// How many of the `size` raw bytes at `raw` make up to `wanted` unstuffed bytes.
std::size_t rawLengthOf(const std::uint8_t* raw, std::size_t size, std::size_t wanted) {
    std::size_t i = 0;
    for (std::size_t got = 0; got < wanted && i < size; ++got) i += raw[i] == 0x9F ? 2 : 1;
    return std::min(i, size);
}

}  // namespace

ProtocolV2::ProtocolV2(std::unique_ptr<ventrix::IoLayer> transport)
    : PrinterProtocol(std::move(transport), makeLogger(this), bufferSizeV2, CommandContext::kProtocolV2) {}

ProtocolV2::~ProtocolV2() { disconnect(); }

std::uint16_t ProtocolV2::crc16(std::span<const std::uint8_t> bytes, std::uint16_t start) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    std::uint16_t crc = start;
    for (; left >= kCrcSlice; left -= kCrcSlice, p += kCrcSlice) {
        // The first two bytes meet the running CRC; the other six only their own tables.
        const std::uint16_t head = static_cast<std::uint16_t>(crc ^ (p[0] << 8 | p[1]));
        crc = static_cast<std::uint16_t>(kCrcTables[7][head >> 8] ^ kCrcTables[6][head & 0xFF] ^ kCrcTables[5][p[2]] ^
                                         kCrcTables[4][p[3]] ^ kCrcTables[3][p[4]] ^ kCrcTables[2][p[5]] ^
                                         kCrcTables[1][p[6]] ^ kCrcTables[0][p[7]]);
    }
    for (; left > 0; --left, ++p) crc = static_cast<std::uint16_t>(crc << 8 ^ kCrcTables[0][(crc >> 8 ^ *p) & 0xFF]);
    return crc;
}

std::int64_t ProtocolV2::unstuff(std::span<std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    if (bytes.back() == START || bytes.back() == ESCAPE) return -1;
    std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const end = begin + bytes.size();
    if (std::memchr(begin, START, bytes.size()) != nullptr) return -1;
    // Escapes are rare in real data: the runs between them move down in one piece each.
    auto* in = static_cast<const std::uint8_t*>(std::memchr(begin, ESCAPE, bytes.size()));
    if (in == nullptr) return static_cast<std::int64_t>(bytes.size());
    std::uint8_t* out = begin + (in - begin);
    while (in < end) {
        // An escape here is never the last byte, so the one it escapes is in the range.
        if (in[1] == ESCAPED_START) {
            *out++ = START;
        } else if (in[1] == ESCAPED_ESCAPE) {
            *out++ = ESCAPE;
        } else {
            return -1;
        }
        in += 2;
        auto* next = static_cast<const std::uint8_t*>(std::memchr(in, ESCAPE, static_cast<std::size_t>(end - in)));
        if (next == nullptr) next = end;
        const auto run = static_cast<std::size_t>(next - in);
        std::memmove(out, in, run);
        out += run;
        in = next;
    }
    return out - begin;
}

void ProtocolV2::stuff(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    // Room for the worst case, every byte escaped, then cut to what was written.
    const std::size_t at = out.size();
    out.resize(at + 2 * bytes.size());
    std::uint8_t* o = out.data() + at;
    for (const auto b : bytes) {
        if (b == START || b == ESCAPE) {
            *o++ = ESCAPE;
            *o++ = b == START ? ESCAPED_START : ESCAPED_ESCAPE;
        } else {
            *o++ = b;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void ProtocolV2::setIoTimeout(const Deadline& deadline) { io().setTimeout(deadline.remaining()); }

std::chrono::milliseconds ProtocolV2::stepTimeout(std::uint16_t code, const Deadline& within) const {
    return std::max(std::min(getCommandTimeout(code), within.remaining()), std::chrono::milliseconds(0));
}

std::vector<std::uint8_t> ProtocolV2::answerData(const ByteStream& stream) {
    const auto& buffer = stream.buffer();
    return {buffer.begin() + stream.position(), buffer.begin() + stream.size()};
}

bool ProtocolV2::open() {
    takeUpCallMark();
    if (transport() == nullptr) return false;
    const Deadline link(timeout());
    io().setTimeout(timeout());
    pending_.clear();
    if (!io().open()) return false;
    const auto giveUp = [&] {
        logger()->error("can't synchronize packets in {}ms. stopping...", link.elapsed().count());
        return false;
    };
    if (link.expired()) return giveUp();
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            io().clearInput();
            pending_.clear();
        }
        if (!io().isOpen()) return false;
        if (synchronizePackets(link)) return true;
        if (link.expired()) return giveUp();
    }
}

std::chrono::milliseconds ProtocolV2::quietBeforeResend(std::chrono::milliseconds timeout) {
    return std::min(timeout / 4, std::chrono::milliseconds(1000));
}

bool ProtocolV2::synchronizePackets(const Deadline& link) {
    std::uint16_t last = 0;  // the last number the register carried out
    {
        const BaseCommand bare(0);
        BaseResponse answer;
        ExchangeStream exchange(*this);
        ByteStream& stream = exchange.get();
        stream.reset(false);
        // One step of the connect: it has what is left of the connect's time, never more.
        CommandScope scope(bare, *this, answer, stepTimeout(0, link), stream);
        const std::vector<std::uint8_t> packet(std::begin(synchronisationPacket), std::end(synchronisationPacket));
        if (!writePacket(packet, scope.deadline(), {})) return false;
        const Arrival got = takePacket(scope, {});
        answer.result = got.kind == Arrival::Packet ? 0 : kResultIoError;
        if (answer.result != 0) return false;
        last = got.sequence;
    }
    sequence_ = static_cast<std::uint16_t>(last + 1);
    return settleUnanswered(last, link);
}

bool ProtocolV2::settleUnanswered(std::uint16_t last, const Deadline& link) {
    if (!unanswered_) return true;
    // A reading command asked again is simply answered afresh, and so is one of the storage's
    // exchange with the operator, which the OFD sender begins anew. A request under any other
    // number than the register's last never arrived: its repeat is a new request.
    const bool changes = movesTheApplicationOn(commandKeyOf(unanswered_->data));
    if (!changes || unanswered_->sequence != last) {
        if (changes) {
            logger()->info("command {:X} sent under number {} never reached the register (its last is {})",
                           unanswered_->code, unanswered_->sequence, last);
            if (unansweredDone() != nullptr) {
                done_.pop_back();
                sent_ = std::min(sent_, done_.size());
            }
        }
        unanswered_.reset();
        return true;
    }
    // It arrived and ran: asked again under its own number, the register answers from its
    // cache, before anything else moves the register's last number on.
    const BaseCommand held(unanswered_->code);
    BaseResponse answer;
    ExchangeStream exchanged(*this);
    ByteStream& stream = exchanged.get();
    stream.reset(false);
    CommandScope scope(held, *this, answer, stepTimeout(unanswered_->code, link), stream);
    body_.assign(4, 0);
    body_.insert(body_.end(), unanswered_->data.begin(), unanswered_->data.end());
    framePacket(unanswered_->sequence, unanswered_->secrets);
    answer.result = exchange(unanswered_->sequence, scope);
    if (answer.result != 0) return false;
    logger()->info("command {:X} left unanswered settled under its number {}", held.code(), last);
    settleWith(answerData(stream));
    return true;
}

bool ProtocolV2::settleOnLiveLink(const Deadline& within) {
    if (!movesTheApplicationOn(commandKeyOf(unanswered_->data))) return settleUnanswered(0, within);
    std::optional<std::vector<std::uint8_t>> late;
    const auto last = learnLastNumber(within, late);
    if (late) {
        logger()->info("command {:X} left unanswered: its answer came late, kept", unanswered_->code);
        settleWith(std::move(*late));
        if (last) sequence_ = static_cast<std::uint16_t>(*last + 1);
        return true;
    }
    if (!last) return false;
    sequence_ = static_cast<std::uint16_t>(*last + 1);
    return settleUnanswered(*last, within);
}

std::optional<std::uint16_t> ProtocolV2::learnLastNumber(const Deadline& within,
                                                         std::optional<std::vector<std::uint8_t>>& late) {
    const BaseCommand bare(0);
    BaseResponse answer;
    ExchangeStream exchanged(*this);
    ByteStream& stream = exchanged.get();
    stream.reset(false);
    CommandScope scope(bare, *this, answer, stepTimeout(0, within), stream);
    const std::vector<std::uint8_t> packet(std::begin(synchronisationPacket), std::end(synchronisationPacket));
    const auto quiet = quietBeforeResend(scope.deadline().timeout());
    if (!writePacket(packet, scope.deadline(), {})) return std::nullopt;
    bool resent = false;
    for (;;) {
        const Arrival got = takePacket(scope, resent ? std::chrono::milliseconds(0) : quiet);
        switch (got.kind) {
        case Arrival::Packet:
            // The synchronisation's answer carries no data; one with data is a command's
            // answer still on its way: the unanswered request's own is the register's answer
            // to it, any other is stale.
            if (stream.position() == stream.size()) {
                answer.result = 0;
                return got.sequence;
            }
            if (got.sequence == unanswered_->sequence) late = answerData(stream);
            resent = false;
            break;
        case Arrival::Dropped:
            resent = false;
            break;
        case Arrival::Quiet:
            if (!writePacket(packet, scope.deadline(), {})) return std::nullopt;
            resent = true;
            break;
        case Arrival::Failed:
            return std::nullopt;
        }
        // The late answer is all that was wanted; the synchronisation's own answer, when it
        // comes, is dropped like any stale packet.
        if (late) {
            answer.result = 0;
            return std::nullopt;
        }
    }
}

ProtocolV2::Done* ProtocolV2::unansweredDone() {
    if (!unanswered_ || done_.empty() || done_.back().answered || done_.back().data != unanswered_->data)
        return nullptr;
    return &done_.back();
}

void ProtocolV2::settleWith(std::vector<std::uint8_t> answer) {
    if (Done* done = unansweredDone()) {
        done->answer = std::move(answer);
        done->answered = true;
    }
    unanswered_.reset();
}

void ProtocolV2::takeUnsettledFrom(ProtocolV2& previous) {
    if (&previous == this) return;
    const auto theirs = previous.lock();
    const auto ours = lock();
    previous.takeUpCallMark();
    takeUpCallMark();
    unanswered_ = std::move(previous.unanswered_);
    done_ = std::move(previous.done_);
    sent_ = previous.sent_;
    kept_ = previous.kept_;
    callsMarked_ = previous.callsMarked_;
    caller_ = previous.caller_;
    previous.unanswered_.reset();
    previous.done_.clear();
    previous.sent_ = 0;
    previous.kept_ = false;
}

void ProtocolV2::beginCall() {
    const std::lock_guard held(markLock_);
    markedCall_ = std::this_thread::get_id();
}

// Under the protocol lock.
void ProtocolV2::takeUpCallMark() {
    std::optional<std::thread::id> marked;
    {
        const std::lock_guard held(markLock_);
        marked.swap(markedCall_);
    }
    if (!marked) return;
    callsMarked_ = true;
    caller_ = *marked;
    startCall();
}

void ProtocolV2::startCall() {
    sent_ = 0;
    if (!kept_) done_.clear();
}

bool ProtocolV2::writePacket(const std::vector<std::uint8_t>& packet, const Deadline& deadline,
                             std::span<const std::pair<std::size_t, std::size_t>> secrets) {
    SecretMarks marks;
    for (const auto& [from, to] : secrets) marks.mark(packet.data() + from, to - from);
    std::size_t sent = 0;
    while (sent < packet.size()) {
        setIoTimeout(deadline);
        const auto n = io().write(packet.data() + sent, packet.size() - sent);
        if (n < 0) return false;
        sent += static_cast<std::size_t>(n);
        if (sent < packet.size() && deadline.expired()) return false;
    }
    return true;
}

int ProtocolV2::transfer(const BaseCommand& command, CommandScope& scope) {
    takeUpCallMark();
    if (!command.isValid(&context())) return kResultInvalidCommand;

    const RequestScratch::Request request(request_, command, context());
    body_.assign(4, 0);  // LEN and SEQ, filled in below
    ByteStream body(body_);
    request.writeTo(body);
    if (body_.size() - 4 > largestCommand()) return kResultInvalidCommand;
    const std::uint16_t key = commandKeyOf({body_.begin() + 4, body_.end()});
    const bool changes = movesTheApplicationOn(key);
    if (changes && !callsMarked_) startCall();

    const bool retry = unanswered_ && carries(unanswered_->data);
    // The application moving on from the failed call drops what it made, the unanswered
    // request with it: what became of that one no longer matters.
    if (!retry && changes && sent_ < done_.size() && !keptMatch()) dropKept();
    // Before anything else goes out, the register tells what became of the unanswered one.
    if (unanswered_ && !retry) {
        std::vector<std::uint8_t> mine(body_);  // settling frames its own request
        if (!settleOnLiveLink(scope.deadline())) return kResultIoError;
        body_ = std::move(mine);
    }

    // A request of the failed call being repeated: the register's answer, when it gave one.
    std::optional<std::size_t> kept;
    if (changes && sent_ < done_.size()) {
        kept = keptMatch();
        if (!kept) {
            dropKept();
        } else if (done_[*kept].answered) {
            sent_ = *kept + 1;
            if (sent_ == done_.size()) kept_ = false;
            return handOver(done_[*kept].answer, scope);
        }
    }
    if (retry && changes && !kept && unansweredDone() != nullptr) kept = done_.size() - 1;

    const std::uint16_t sequence = retry ? unanswered_->sequence : sequence_;
    if (!retry) sequence_ = static_cast<std::uint16_t>(sequence + 1);
    framePacket(sequence, body.secretRanges());

    const int result = exchange(sequence, scope);
    if (result == 0) {
        unanswered_.reset();
        if (changes) noteAnswered(kept.value_or(done_.size()), scope);
        return result;
    }
    if (!retry) {
        const auto secrets = body.secretRanges();
        unanswered_ = Unanswered{command.code(), sequence, {body_.begin() + 4, body_.end()},
                                 {secrets.begin(), secrets.end()}};
        if (changes) {
            done_.push_back(Done{unanswered_->data, {}, false});
            sent_ = done_.size();
        }
    }
    // The application's call failed: what it made is kept for its repeat. A failure of another
    // thread's request (the OFD sender's) leaves the application's calls alone.
    if (changes || (callsMarked_ && std::this_thread::get_id() == caller_)) kept_ = kept_ || !done_.empty();
    return result;
}

std::optional<std::size_t> ProtocolV2::keptMatch() const {
    // A repeat may leave out a request the failed call had to make (a shift it opened first is
    // open now); it never sends one twice.
    for (std::size_t i = sent_; i < done_.size(); ++i)
        if (carries(done_[i].data)) return i;
    return std::nullopt;
}

void ProtocolV2::dropKept() {
    if (unanswered_ && unansweredDone() != nullptr) unanswered_.reset();
    done_.resize(sent_);
    kept_ = false;
}

void ProtocolV2::noteAnswered(std::size_t at, const CommandScope& scope) {
    std::vector<std::uint8_t> answer = answerData(scope.stream());
    if (at < done_.size()) {
        done_[at].answer = std::move(answer);
        done_[at].answered = true;
    } else {
        done_.push_back(Done{{body_.begin() + 4, body_.end()}, std::move(answer), true});
        at = done_.size() - 1;
    }
    sent_ = at + 1;
    if (sent_ == done_.size()) kept_ = false;
}

void ProtocolV2::framePacket(std::uint16_t sequence, std::span<const ByteStream::SecretRange> secrets) {
    const std::size_t length = body_.size() - 2;
    body_[0] = static_cast<std::uint8_t>(length);
    body_[1] = static_cast<std::uint8_t>(length >> 8);
    body_[2] = static_cast<std::uint8_t>(sequence);
    body_[3] = static_cast<std::uint8_t>(sequence >> 8);
    const std::uint16_t crc = crc16(body_, 0xFFFF);

    // Stuff the body piece by piece so that the secret bytes can be found in the packet.
    packet_.clear();
    packet_.push_back(START);
    packetSecrets_.clear();
    std::size_t done = 0;
    for (const auto& secret : secrets) {  // written in order, so ascending
        const std::size_t from = std::max<std::size_t>(secret.offset, done);
        const std::size_t to = std::min<std::size_t>(secret.offset + secret.size, body_.size());
        if (from >= to) continue;
        stuff({body_.data() + done, from - done}, packet_);
        const std::size_t start = packet_.size();
        stuff({body_.data() + from, to - from}, packet_);
        packetSecrets_.emplace_back(start, packet_.size());
        done = to;
    }
    stuff({body_.data() + done, body_.size() - done}, packet_);
    const std::uint8_t crcBytes[] = {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)};
    stuff(crcBytes, packet_);
}

bool ProtocolV2::carries(const std::vector<std::uint8_t>& data) const {
    return std::equal(body_.begin() + 4, body_.end(), data.begin(), data.end());
}

int ProtocolV2::handOver(const std::vector<std::uint8_t>& answer, CommandScope& scope) {
    ByteStream& stream = scope.stream();
    stream.reset(false);
    auto& buffer = stream.buffer();
    if (buffer.size() < answer.size()) buffer.resize(answer.size());
    std::copy(answer.begin(), answer.end(), buffer.begin());
    stream.setEnd(ByteStream::Position(static_cast<std::uint32_t>(answer.size())));
    stream.setPosition(ByteStream::Position(0));
    logger()->info("command {:X} repeated: answered with what the register answered it before",
                   scope.command().code());
    return 0;
}

int ProtocolV2::exchange(std::uint16_t sequence, CommandScope& scope) {
    const Deadline& deadline = scope.deadline();
    const auto quiet = quietBeforeResend(deadline.timeout());
    if (!writePacket(packet_, deadline, packetSecrets_)) return kResultIoError;
    // Sent again at most once while the line stays quiet: every resend can bring one more
    // answer, and answering those with resends would never end.
    bool resent = false;
    for (;;) {
        const Arrival got = takePacket(scope, resent ? std::chrono::milliseconds(0) : quiet);
        switch (got.kind) {
        case Arrival::Packet:
            // An answer echoes its command; a packet without data under this number is a
            // synchronisation's answer that came late.
            if (got.sequence == sequence && scope.stream().position() < scope.stream().size()) return 0;
            [[fallthrough]];  // a late answer to an earlier request: dropped
        case Arrival::Dropped:
            resent = false;  // something came: a new stretch of silence begins
            break;
        case Arrival::Quiet:
            // The request or its answer was lost: the same bytes under the same number, which
            // the register answers from its cache when it carried the request out.
            if (!writePacket(packet_, deadline, packetSecrets_)) return kResultIoError;
            resent = true;
            break;
        case Arrival::Failed:
            return kResultIoError;
        }
    }
}

// Reads one packet. Input is unstuffed as it arrives, up to the next start byte: a start byte
// can never occur inside a packet, so one that does ends a broken packet and begins the next,
// and one behind a complete packet begins the answer that the next read will take.
int ProtocolV2::readPacket(std::int64_t expected, CommandScope& scope) {
    const Arrival got = takePacket(scope, {});
    if (got.kind != Arrival::Packet) return -1;
    return expected == -1 || got.sequence == expected ? 0 : -1;
}

ProtocolV2::Arrival ProtocolV2::takePacket(CommandScope& scope, std::chrono::milliseconds quiet) {
    ByteStream& stream = scope.stream();
    stream.reset(false);
    auto& buffer = stream.buffer();
    if (buffer.size() < bufferSizeV2) buffer.resize(bufferSizeV2);
    std::uint8_t* buf = buffer.data();
    const std::size_t size = buffer.size();
    const Deadline& deadline = scope.deadline();
    const auto answerSecrets = scope.command().secretAnswerBytes();

    // buf[0, decoded) holds the packet unstuffed (start byte first); buf[decoded, decoded + raw)
    // holds raw bytes not yet unstuffed. Without a start byte, decoded is 0.
    std::size_t decoded = 0;
    std::size_t raw = std::min(pending_.size(), size);
    if (raw > 0) std::memcpy(buf, pending_.data(), raw);
    pending_.clear();

    auto lastInput = Deadline::Clock::now();
    const auto packetLength = [&] { return std::size_t{readU16(buf + 1)}; };
    const auto complete = [&] { return decoded >= 3 && decoded >= packetLength() + headerSize; };

    for (;;) {
        // Unstuff what is held.
        for (;;) {
            std::uint8_t* rawBegin = buf + decoded;
            if (decoded == 0) {
                auto* start = static_cast<std::uint8_t*>(std::memchr(rawBegin, START, raw));
                if (start == nullptr) {
                    raw = 0;  // noise before the start byte
                    break;
                }
                raw -= static_cast<std::size_t>(start - rawBegin);
                std::memmove(buf, start, raw);
                decoded = 1;
                --raw;
                continue;
            }
            auto* next = static_cast<std::uint8_t*>(std::memchr(rawBegin, START, raw));
            std::size_t segment = next ? static_cast<std::size_t>(next - rawBegin) : raw;
            // A lone escape at the end waits for the byte that completes it.
            const bool escapeWaits = next == nullptr && segment > 0 && rawBegin[segment - 1] == ESCAPE;
            if (escapeWaits) --segment;
            if (decoded < headerSize) {
                // The header (LEN and SEQ) is unstuffed on its own: a stuffing error there
                // refuses the packet, one later only drops the broken piece.
                const std::size_t headerRaw = rawLengthOf(rawBegin, segment, headerSize - decoded);
                const auto n = unstuff({rawBegin, headerRaw});
                if (n < 0) return {Arrival::Dropped};
                std::memmove(rawBegin + n, rawBegin + headerRaw, raw - headerRaw);
                decoded += static_cast<std::size_t>(n);
                raw -= headerRaw;
                segment -= headerRaw;
                rawBegin = buf + decoded;
            }
            const auto n = std::max<std::int64_t>(unstuff({rawBegin, segment}), 0);
            std::memmove(rawBegin + n, rawBegin + segment, raw - segment);
            decoded += static_cast<std::size_t>(n);
            raw -= segment;
            if (next == nullptr) break;
            if (complete()) {
                pending_.assign(buf + decoded, buf + decoded + raw);
                raw = 0;
                break;
            }
            // A start byte inside an unfinished packet: that packet is lost, the next begins.
            std::memmove(buf, buf + decoded, raw);
            decoded = 0;
        }
        if (complete()) break;
        if (deadline.expired() || !io().isOpen()) return {Arrival::Failed};
        auto wait = deadline.remaining();
        if (quiet.count() > 0) {
            const auto left = quiet - std::chrono::duration_cast<std::chrono::milliseconds>(Deadline::Clock::now() - lastInput);
            // Whatever is held of a packet is lost with the rest of it.
            if (left.count() <= 0) return {Arrival::Quiet};
            wait = std::min(wait, left);
        }
        io().setTimeout(wait);
        const std::size_t used = decoded + raw;
        if (used >= size) return {Arrival::Dropped};
        // A password the answer carries back stays hidden in the trace of this read.
        std::optional<V2AnswerSecrets> secrets;
        if (!answerSecrets.empty()) secrets.emplace(buf, size, decoded, answerSecrets);
        const auto n = io().read(buf + used, size - used);
        if (n < 0) return {Arrival::Failed};
        if (n > 0) lastInput = Deadline::Clock::now();
        raw += static_cast<std::size_t>(n);
    }

    const std::size_t length = packetLength();
    // A packet without room for a sequence number is no answer, and one failing its CRC
    // cannot be trusted with its number: both are dropped like a broken header.
    if (length < 2) return {Arrival::Dropped};
    if (crc16({buf + 1, length + 2}, 0xFFFF) != readU16(buf + length + 3)) return {Arrival::Dropped};
    stream.setEnd(ByteStream::Position(static_cast<std::uint32_t>(length + 3)));
    stream.setPosition(ByteStream::Position(5));
    return {Arrival::Packet, readU16(buf + 3)};
}

}  // namespace orvanta
