#include "device/protocol/commands/device_commands.hpp"

#include <algorithm>
#include <span>

#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/commands/text_width.hpp"

namespace orvanta {

namespace {
// A password on the wire: four bytes, least significant first.
constexpr std::size_t kPasswordBytes = 4;
}  // namespace

void CashRegisterRequestCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    if (registerNumber_ <= 0xFF) {
        stream.writeValue(static_cast<std::uint8_t>(registerNumber_));
    } else {
        stream.writeValue(registerNumber_);
    }
}

void SetSerialNumberCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    writeTextField(stream, serial_, 8, 8);
}

void FiscalizationCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeSecret(toWireNumber<4>(newPassword_));
    stream.writeValue(registrationNumber_).writeValue(taxpayerNumber_);
}

std::span<const ByteStream::SecretRange> ReadFiscalizationParametrsCommand::secretAnswerBytes() const {
    return {&Fields::kSecretBytes, 1};
}

void SetNewSCPasswordCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeSecret(toWireNumber<4>(newPassword_));
}

std::uint16_t ProtocolRiderCommand::codeOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || data == nullptr || (data[0] == 0xFF && size < 2)) {
        throw BadCommandResultException(kResultBadLength);
    }
    return data[0] == 0xFF ? static_cast<std::uint16_t>(0xFF00 | data[1]) : data[0];
}

ProtocolRiderCommand::ProtocolRiderCommand(const std::uint8_t* data, std::size_t size)
    : BaseCommand(codeOf(data, size)), bytes_(data, data + size) {}

void ProtocolRiderCommand::serialize(ByteStream& stream, const CommandContext*) const {
    // The caller's bytes may carry a password the driver never saw: wherever a command of the
    // register keeps its password (the four bytes after the code, and after the sub-code of a
    // service command), the bytes are marked secret, whether or not this command has one.
    const std::size_t head = (bytes_[0] == 0xFE || bytes_[0] == 0xFF) && bytes_.size() >= 2 ? 2 : 1;
    const std::size_t secret = std::min(kPasswordBytes, bytes_.size() - head);
    const std::span<const std::uint8_t> all(bytes_);
    stream.write(all.first(head));
    stream.writeSecret(all.subspan(head, secret));
    stream.write(all.subspan(head + secret));
}

}  // namespace orvanta
