#pragma once
// Commands and frame builders shared by the framing tests.
#include <string>
#include <string_view>

#include "device/protocol/base_command.hpp"
#include "device/protocol/commands/receipt_commands.hpp"
#include "device/protocol/device_context.hpp"
#include "device/protocol/exceptions.hpp"
#include "device/protocol/printer_protocol.hpp"
#include "tests/support/scripted_peer.hpp"
#include "tests/support/serializer_device_context.hpp"
#include "tests/support/wire_frames.hpp"

namespace orvanta::test {

inline constexpr std::uint32_t kPassword = 30;  // 1E 00 00 00 on the wire
using Beep = TemplatePasswordCommand<0x13, BaseOperatorNumberResponse>;
using DeviceModel = TemplateBaseCommand<0xFC, BaseResponse>;
inline constexpr std::string_view kBeepData = "13 1E 00 00 00";

// A command with any bytes after its code, valid or not.
class RawCommand : public BaseCommand {
public:
    RawCommand(std::uint16_t code, Bytes tail, bool valid = true)
        : BaseCommand(code), tail_(std::move(tail)), valid_(valid) {}
    bool isValid(const CommandContext*) const override { return valid_; }
    void serialize(ByteStream& stream, const CommandContext* context) const override {
        BaseCommand::serialize(stream, context);
        stream.write(tail_);
    }

private:
    Bytes tail_;
    bool valid_;
};

// A command whose serializer refuses one of its values.
class RefusingCommand : public BaseCommand {
public:
    RefusingCommand() : BaseCommand(0x80) {}
    void serialize(ByteStream&, const CommandContext*) const override {
        throw OutOfRangeException("value too wide");
    }
};

inline std::string hexOf(const Bytes& bytes) { return toHex(bytes); }

// A device object that reads the register's model only when a serializer first asks for it,
// as a whole exchange on the very protocol whose request is being written.
class ModelOnDemandDevice final : public orvanta::testing::SerializerDeviceContext {
public:
    explicit ModelOnDemandDevice(PrinterProtocol& protocol) : protocol_(protocol) {}
    DeviceProperties& getDeviceProperties() override {
        if (modelResult_ == kNotAsked) modelResult_ = protocol_.send<BaseResponse>(DeviceModel()).result;
        return properties_;
    }
    int modelResult() const { return modelResult_; }

private:
    static constexpr int kNotAsked = 1000;
    PrinterProtocol& protocol_;
    DeviceProperties properties_;
    int modelResult_ = kNotAsked;
};

// A sale of quantity 1, price 2, department 3 and the text "x", as it goes out.
inline std::string saleData() {
    std::string hex = "80 1E 00 00 00 01 00 00 00 00 02 00 00 00 00 03 01 02 03 04 78";
    for (int i = 0; i < 39; ++i) hex += " 00";  // the text padded to 40 bytes
    return hex;
}
inline SaleCommand sale(std::string text = "x") { return SaleCommand(kPassword, 1, 2, 3, {1, 2, 3, 4}, std::move(text)); }
// The same sale with a text of `width` letters a, as it goes out.
inline std::string saleDataWithText(int width) {
    std::string hex = "80 1E 00 00 00 01 00 00 00 00 02 00 00 00 00 03 01 02 03 04";
    for (int i = 0; i < width; ++i) hex += " 61";
    return hex;
}

// STX LEN DATA LRC.
inline std::string v1Request(std::string_view dataHex) { return toHex(testsupport::v1Frame(hexBytes(dataHex))); }

// ACK STX LEN DATA LRC.
inline std::string v1Answer(std::string_view dataHex) { return "06 " + v1Request(dataHex); }

// A V2 packet: 8F, then LEN, SEQ, DATA and the CRC-16/CCITT-FALSE, all stuffed.
inline std::string v2Packet(std::uint16_t sequence, const Bytes& data) {
    return toHex(testsupport::v2Packet(sequence, data));
}
inline std::string v2Packet(std::uint16_t sequence, std::string_view dataHex) {
    return v2Packet(sequence, hexBytes(dataHex));
}

inline constexpr std::string_view kSyncPacket = "8F 00 00 0F 1D";

}  // namespace orvanta::test
