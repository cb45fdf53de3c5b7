#pragma once
// The packet framing of the register protocol: a start byte, a 16-bit length, a 16-bit
// sequence number, the data and a CRC-16/CCITT-FALSE, with every byte after the start byte
// stuffed so that the start byte never occurs inside a packet.
//
// Every answer belongs to its request: each new request goes out under a number of its own,
// so the register can never answer it from the cache of another command. Only a byte-identical
// retry of a request that got no answer (the application repeating a failed call) keeps that
// request's number, so the register answers it from its cache and the command runs once.
//
// A request left unanswered is settled before anything else goes out, at a reconnect and on a
// live link alike: the framing learns the register's last number (the synchronisation packet);
// when it is the request's own, the request arrived, and it is sent again under that number
// for the register's answer from its cache; any other number means it never arrived.
//
// The commands of the application's call that change something are written down with their
// answers. When the call fails, they are kept for its repeat: the repeat's byte-identical
// requests get those answers in order without a byte sent (the settled one among them), so
// every command of the call runs at most once, however many commands that leave the
// application's calls alone (queries, the OFD sender's exchange) come between. The first
// request that differs and changes something (the application moving on) drops them all.
// A reading command is never settled or kept: asked again, it is answered afresh.
// An answer with another number is dropped, and the request is sent again at most once per
// stretch of silence, all within the exchange's one deadline.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "device/protocol/printer_protocol.hpp"
#include "device/protocol/request_scratch.hpp"

namespace orvanta {

class ProtocolV2 : public PrinterProtocol {
public:
    static constexpr std::uint8_t START = 0x8F;
    static constexpr std::uint8_t ESCAPE = 0x9F;
    static constexpr std::uint8_t ESCAPED_START = 0x81;   // 9F 81 stands for 8F
    static constexpr std::uint8_t ESCAPED_ESCAPE = 0x83;  // 9F 83 stands for 9F
    // Start, LEN, SEQ and up to 65533 data bytes, CRC, with room to spare for stuffed input.
    static constexpr std::uint32_t bufferSizeV2 = 131078;

    explicit ProtocolV2(std::unique_ptr<ventrix::IoLayer> transport);
    ~ProtocolV2() override;

    // CRC-16/CCITT-FALSE over `bytes`, continuing from `start` (0xFFFF for a fresh CRC).
    static std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t start);
    // Unstuffs in place from the first byte; the length of the result, or -1 for a stuffing
    // error (a bare 0x8F, an escape followed by anything but 81 or 83, or an escape at the end).
    static std::int64_t unstuff(std::span<std::uint8_t> bytes);
    // Appends the stuffed form of `bytes` to `out`.
    static void stuff(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

    // Reads one answer packet into the record's stream: 0 when it passed the CRC check and
    // carries `expected` (-1: any number), else -1.
    int readPacket(std::int64_t expected, CommandScope& scope);
    // Sends the synchronisation packet and takes the sequence number from its answer, within
    // `link` (the deadline of the connect it belongs to).
    bool synchronizePackets(const Deadline& link);

    // What the two LEN bytes can say, less the sequence number they count too.
    std::size_t largestCommand() const override { return 0xFFFF - 2; }

    // The number the next new request carries.
    std::uint16_t sequenceNumber() const { return sequence_; }
    // Takes over what `previous`, the framing of an earlier connection to the same register,
    // holds of a request it never got the answer to, so that this connection settles it.
    void takeUnsettledFrom(ProtocolV2& previous);
    // The next request that changes something belongs to a new call of the application. It
    // never waits for the protocol lock (the OFD sender may hold it across a long storage read,
    // and a Disconnect must not wait for that): the mark is taken up by the next exchange.
    void beginCall() override;
    // How long the line may stay quiet before a request of an exchange with `timeout` is sent
    // again: long enough for a register's ordinary answer, short enough to leave room for it.
    static std::chrono::milliseconds quietBeforeResend(std::chrono::milliseconds timeout);

protected:
    bool open() override;
    int transfer(const BaseCommand& command, CommandScope& scope) override;

private:
    // What reading from the line brought: a whole packet (with its number), a packet that had
    // to be dropped (broken or failing its CRC), silence for the quiet limit, or the end
    // (deadline passed, transport failed).
    struct Arrival {
        enum Kind { Packet, Dropped, Quiet, Failed } kind = Failed;
        std::uint16_t sequence = 0;
    };
    // A request that got no answer, kept for a byte-identical retry: its command, its number,
    // its bytes and where its secrets lie in the packet body.
    struct Unanswered {
        std::uint16_t code = 0;
        std::uint16_t sequence = 0;
        std::vector<std::uint8_t> data;
        std::vector<ByteStream::SecretRange> secrets;
    };
    // A request of the application's call that changes something: its bytes and, once the
    // register gave one, its answer.
    struct Done {
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> answer;
        bool answered = false;
    };

    // Reads up to one packet into the record's stream. `quiet` > 0 ends the read with Quiet
    // once no byte has come for that long.
    Arrival takePacket(CommandScope& scope, std::chrono::milliseconds quiet);
    // Sends `packet` and waits for the answer numbered `sequence`: 0 or -1.
    int exchange(std::uint16_t sequence, CommandScope& scope);
    // The request in `body_` carries these bytes.
    bool carries(const std::vector<std::uint8_t>& data) const;
    // Builds `packet_` from `body_` under `sequence`, its secrets marked.
    void framePacket(std::uint16_t sequence, std::span<const ByteStream::SecretRange> secrets);
    // After the synchronisation: the unanswered request sent again under its number when the
    // register's `last` number is that number, its answer kept; false when that exchange failed.
    bool settleUnanswered(std::uint16_t last, const Deadline& link);
    // On a live link, before another request goes out: learns the register's last number and
    // settles the unanswered request with it, within `within`; false when the register could
    // not be asked (nothing else may go out then).
    bool settleOnLiveLink(const Deadline& within);
    // The register's last number, from a synchronisation on a live link. An answer to the
    // unanswered request that comes late meanwhile is the register's own: kept in `late`.
    std::optional<std::uint16_t> learnLastNumber(const Deadline& within, std::optional<std::vector<std::uint8_t>>& late);
    // The unanswered request's place among the call's requests, when it is there.
    Done* unansweredDone();
    // The register's answer to the unanswered request: kept with the call's requests.
    void settleWith(std::vector<std::uint8_t> answer);
    // The kept request of the call being repeated that the request in `body_` is, from the
    // next one the repeat has not sent yet on; null when none is.
    std::optional<std::size_t> keptMatch() const;
    // Puts `answer` into the record's stream as if it had just arrived.
    int handOver(const std::vector<std::uint8_t>& answer, CommandScope& scope);
    // Drops what is kept of a failed call past what this call has sent.
    void dropKept();
    // Writes down a request of this call that changes something, answered from `scope`.
    void noteAnswered(std::size_t at, const CommandScope& scope);
    // Under the protocol lock: a call the application began (`beginCall`) becomes the current
    // one, starting it.
    void takeUpCallMark();
    // A new call of the application: nothing of it sent yet; what a failed call made stays only
    // while it is kept for its repeat.
    void startCall();
    // Writes all of `packet` before the deadline; false on a failure or when time is up.
    bool writePacket(const std::vector<std::uint8_t>& packet, const Deadline& deadline,
                     std::span<const std::pair<std::size_t, std::size_t>> secrets);
    void setIoTimeout(const Deadline& deadline);
    // The time of one exchange of `code` that belongs to a larger step: its own timeout, never
    // more than is left of `within`.
    std::chrono::milliseconds stepTimeout(std::uint16_t code, const Deadline& within) const;
    // What the answer in `stream` carries past what was read of it: its data, to keep.
    static std::vector<std::uint8_t> answerData(const ByteStream& stream);

    std::uint16_t sequence_ = 1;
    std::optional<Unanswered> unanswered_;
    // The requests that change something of the application's current call, or of the failed
    // call kept for its repeat; `sent_` of them this call has sent (or been answered from).
    std::vector<Done> done_;
    std::size_t sent_ = 0;
    // `done_` belongs to a failed call: kept across calls until its repeat or a call moving on.
    bool kept_ = false;
    // The application marks its calls; until it does, every request that changes something is
    // a call of its own.
    bool callsMarked_ = false;
    std::thread::id caller_;  // the thread of the application's current call
    // A call begun and not yet taken up by an exchange, with its thread; guarded by its own
    // mutex, never the protocol lock.
    std::mutex markLock_;
    std::optional<std::thread::id> markedCall_;
    // Bytes that came in behind a complete packet and begin the next one.
    std::vector<std::uint8_t> pending_;
    // Request scratch, kept between exchanges: the unstuffed body and the packet on the wire.
    std::vector<std::uint8_t> body_;
    std::vector<std::uint8_t> packet_;
    RequestScratch request_;
    std::vector<std::pair<std::size_t, std::size_t>> packetSecrets_;
};

}  // namespace orvanta
