#include "device/protocol/commands/device_commands.hpp"

#include <algorithm>
#include <array>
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

std::span<const ByteStream::SecretRange> GetDeviceModelWideCommand::secretAnswerBytes() const {
    return {&Response::kSecretBytes, 1};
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

// A caller's command carries its password where every other command does, right after the
// code, unless it is one of the few that take none; those four bytes are marked secret so the
// exchange trace never shows them, while the wire gets every byte unchanged.
namespace {
bool riderCarriesPassword(std::uint8_t first) {
    constexpr std::array<std::uint8_t, 6> kWithoutPassword{0x16, 0x61, 0x6B, 0xF7, 0xFC, 0xFE};
    return std::find(kWithoutPassword.begin(), kWithoutPassword.end(), first) == kWithoutPassword.end();
}
}  // namespace

void ProtocolRiderCommand::serialize(ByteStream& stream, const CommandContext*) const {
    if (!riderCarriesPassword(bytes_[0])) {
        stream.writeBytes(bytes_);
        return;
    }
    // A command cut short inside its password still hides what there is of it.
    const std::size_t head = bytes_[0] == 0xFF && bytes_.size() >= 2 ? 2 : 1;
    const std::size_t secret = std::min(kPasswordBytes, bytes_.size() - head);
    const std::span<const std::uint8_t> all(bytes_);
    stream.write(all.first(head)).writeSecret(all.subspan(head, secret)).write(all.subspan(head + secret));
}

}  // namespace orvanta
