#pragma once
// The byte framing of the register protocol: ENQ/ACK/NAK handshakes, a start byte, a one-byte
// length and an XOR checksum around each command and answer. Over a network transport it can
// switch to plain transfer, where a frame is only the length byte and the data.
#include <array>
#include <cstdint>
#include <span>

#include "device/protocol/printer_protocol.hpp"
#include "device/protocol/request_scratch.hpp"

namespace orvanta {

class ProtocolV1 : public PrinterProtocol {
public:
    static constexpr std::uint8_t ENQ = 0x05;
    static constexpr std::uint8_t STX = 0x02;
    static constexpr std::uint8_t ACK = 0x06;
    static constexpr std::uint8_t NAK = 0x15;
    static constexpr std::uint8_t PREFIX = 0xFF;  // may precede an ACK; skipped
    static constexpr std::uint32_t bufferSizeV1 = 384;

    enum EnqMode : std::uint32_t { EnqAuto = 0, EnqEnforced = 1 };

    explicit ProtocolV1(std::unique_ptr<ventrix::IoLayer> transport);
    ~ProtocolV1() override;

    void setAckTimeout(const std::chrono::milliseconds& value);
    std::chrono::milliseconds ackTimeout() const { return ackTimeout_; }
    void setEnqMode(const std::uint32_t& mode) { enqMode_ = mode; }
    std::uint32_t enqMode() const { return enqMode_; }
    void setPlainTransfer(bool on);
    void setPlainTransferOnConnect(bool on) { switchOnConnect_ = on; }
    bool plainTransferOnConnect() const { return switchOnConnect_; }
    bool isPlainTransfer() const { return plainTransfer_; }
    // Asks the register for plain transfer (network transports only); true when it is on.
    bool switchToPlainTransfer();

    // What the one-byte LEN can say.
    std::size_t largestCommand() const override { return 255; }

    // XOR of `start` and every byte.
    static std::uint8_t lrc(std::span<const std::uint8_t> bytes, std::uint8_t start = 0);

protected:
    bool open() override;
    void onConnected() override;
    void close() override;
    int transfer(const BaseCommand& command, CommandScope& scope) override;

private:
    bool synchronize(const Deadline& deadline);
    int readAnswer(std::vector<std::uint8_t>& buffer, CommandScope& scope);
    // Writes `frame` (the request, whose secret bytes are marked while they are written).
    int sendFrame(ByteStream& frame, const Deadline& deadline);
    // Reads and drops input until `deadline` passes (or the transport fails): for a frame
    // that can no longer turn out right, so the wait neither spins nor answers.
    void idleUntil(const Deadline& deadline);
    void setIoTimeout(std::chrono::milliseconds value);
    // Writes every byte before the deadline; false on a failure or when it passes first.
    bool writeAll(std::span<const std::uint8_t> bytes, const Deadline& deadline);
    // The answer frame acknowledged last (ACK to LRC), which is what a copy the register sends
    // again would be; forgotten once a synchronisation has found nothing pending.
    void remember(std::span<const std::uint8_t> frame);
    bool isLastAnswer(std::span<const std::uint8_t> frame) const;

    bool inStep_ = true;
    bool plainTransfer_ = false;
    bool switchOnConnect_ = false;
    std::chrono::milliseconds ackTimeout_{defaultTimeout};
    std::uint32_t enqMode_ = EnqAuto;
    // The synchronisation's receive buffer, made once with the protocol.
    std::array<std::uint8_t, bufferSizeV1> syncBuffer_{};
    RequestScratch request_;
    std::array<std::uint8_t, bufferSizeV1> lastAnswer_{};
    std::size_t lastAnswerSize_ = 0;
};

}  // namespace orvanta
