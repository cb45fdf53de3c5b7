/*
 * Turns command records into request bytes: toBytes asks isValid first, then lets the virtual
 * serialize write into a stream over a local vector, starting with the command code.
 */
#include "device/protocol/base_command.hpp"

namespace orvanta {

bool BaseCommand::isValid(const CommandContext*) const { return true; }

void BaseCommand::serialize(ByteStream& stream, const CommandContext*) const { writeCode(stream); }

BaseCommand::~BaseCommand() = default;

// The code goes high byte first, unlike numbers written by writeValue: 0xFF01 becomes FF 01, while
// 0x10 is the single byte 10.
void BaseCommand::writeCode(ByteStream& stream) const {
    if (code_ > 0xFF) {
        stream.writeValue(static_cast<std::uint8_t>(code_ >> 8));
    }
    stream.writeValue(static_cast<std::uint8_t>(code_ & 0xFF));
}

std::vector<std::uint8_t> BaseCommand::toBytes(const CommandContext* context) const {
    if (!isValid(context)) {
        throw BadCommandResultException(kResultInvalidCommand);
    }
    std::vector<std::uint8_t> bytes;
    ByteStream stream(bytes);
    serialize(stream, context);
    return bytes;
}

BaseResponse BaseCommand::readResponse(ByteStream& stream) const { return decodeAnswer<BaseResponse>(stream, code_); }

std::span<const ByteStream::SecretRange> BaseCommand::secretAnswerBytes() const { return {}; }

void PasswordCommand::serialize(ByteStream& stream, const CommandContext*) const { writeHead(stream); }

void PasswordCommand::writeHead(ByteStream& stream) const {
    writeCode(stream);
    // Always four bytes, whatever the value: 30 goes out as 1E 00 00 00.
    stream.writeSecret(toWireNumber<4>(password_));
}

}  // namespace orvanta
