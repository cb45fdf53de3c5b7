#pragma once
// Commands and frame builders shared by the framing tests.
#include <string>
#include <string_view>

#include "device/protocol/base_command.hpp"
#include "device/protocol/exceptions.hpp"
#include "tests/support/scripted_peer.hpp"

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

// STX LEN DATA LRC.
inline std::string v1Request(std::string_view dataHex) {
    const auto data = hexBytes(dataHex);
    Bytes frame{0x02, static_cast<std::uint8_t>(data.size())};
    std::uint8_t check = frame[1];
    for (auto b : data) {
        frame.push_back(b);
        check ^= b;
    }
    frame.push_back(check);
    return toHex(frame);
}

// ACK STX LEN DATA LRC.
inline std::string v1Answer(std::string_view dataHex) { return "06 " + v1Request(dataHex); }

}  // namespace orvanta::test
