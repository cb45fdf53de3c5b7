#pragma once
// Command records: a command code, the command's arguments, and how they go on the wire.
//
// Every request starts with its head: the code (one byte, or 0xFF and the low byte for the
// extended commands) and, for password commands, the password as four bytes least
// significant first. The framing asks `isValid` before anything is sent; a command that
// answers false is not sent and the exchange ends with result 51.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/protocol/base_response.hpp"
#include "device/protocol/byte_stream.hpp"
#include "device/protocol/command_context.hpp"

namespace orvanta {

class BaseCommand {
public:
    explicit BaseCommand(std::uint16_t code) : code_(code) {}
    BaseCommand(const BaseCommand&) = default;
    BaseCommand& operator=(const BaseCommand&) = default;

    // `context` may be null: no protocol or device known.
    virtual bool isValid(const CommandContext* context) const;
    // Writes the request; the base writes the code. Secret bytes of the request (passwords)
    // are written with `ByteStream::writeSecret`.
    virtual void serialize(ByteStream& stream, const CommandContext* context) const;
    virtual ~BaseCommand();

    // Where the answer to this command carries secrets (a password read back): ranges of the
    // answer's data, counted from its first byte, the echoed code. The framings mark them
    // in what they receive, so no byte dump shows them. None unless a command says so.
    virtual std::span<const ByteStream::SecretRange> secretAnswerBytes() const;

    std::uint16_t code() const noexcept { return code_; }

    // The request's bytes, without sending them. A command that is not valid for `context`
    // is refused as the exchange would refuse it: BadCommandResultException with code 51.
    std::vector<std::uint8_t> toBytes(const CommandContext* context) const;

    BaseResponse readResponse(ByteStream& stream) const;

protected:
    void writeCode(ByteStream& stream) const;

private:
    std::uint16_t code_;
};

class PasswordCommand : public BaseCommand {
public:
    PasswordCommand(std::uint16_t code, std::uint32_t password) : BaseCommand(code), password_(password) {}

    // Writes the head: the code, then the password (marked secret in the stream).
    void serialize(ByteStream& stream, const CommandContext* context) const override;

    std::uint32_t password() const noexcept { return password_; }

protected:
    void writeHead(ByteStream& stream) const;

private:
    std::uint32_t password_;
};

// The answer to `command`, decoded from `stream`. A record whose decoding needs values of the
// request (the kind and size of a table field, the size of a buffer block) takes them from
// the command through its static `presetFrom(command, record)` before the answer is read.
template <class Response>
Response decodeAnswer(ByteStream& stream, const BaseCommand& command) {
    Response response;
    if constexpr (requires { Response::presetFrom(command, response); }) {
        Response::presetFrom(command, response);
    }
    Response::fillFields(stream, command.code(), response);
    return response;
}

// A command that sends only its head, with the answer type the facade decodes it into.
template <std::uint16_t Code, class Answer>
class TemplatePasswordCommand : public PasswordCommand {
public:
    using Response = Answer;
    static constexpr std::uint16_t kCode = Code;

    explicit TemplatePasswordCommand(std::uint32_t password) : PasswordCommand(Code, password) {}

    BaseOperatorNumberResponse readResponse(ByteStream& stream) const {
        return decodeAnswer<BaseOperatorNumberResponse>(stream, code());
    }
};

template <std::uint16_t Code, class Answer>
class TemplateBaseCommand : public BaseCommand {
public:
    using Response = Answer;
    static constexpr std::uint16_t kCode = Code;

    TemplateBaseCommand() : BaseCommand(Code) {}
};

// The largest length a one-byte length field carries. A longer block must make its command
// invalid (result 51), never wrap.
inline constexpr std::size_t kMaxOneByteLength = 255;

constexpr bool fitsOneByteLength(std::size_t length) noexcept { return length <= kMaxOneByteLength; }

}  // namespace orvanta
