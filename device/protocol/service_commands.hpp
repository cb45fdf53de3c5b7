/*
 * Defines requests that share one command code and differ by the sub-code each constructor passes
 * to the common base. A command without data inherits the base body; those with data override
 * `serialize` and check that data in `isValid`. Each concrete command names the type its answer is
 * read into as `Response`, either the plain base response or a `Fields` struct that extends it.
 */
#pragma once
// Service commands: code 0xFE and a sub-code, no password.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol/base_command.hpp"

namespace orvanta {

class ServiceCommand : public BaseCommand {
public:
    // Shared by every command derived here, so the code alone does not tell one of them from
    // another; the sub-code does.
    static constexpr std::uint16_t kCode = 0xFE;

    explicit ServiceCommand(std::uint8_t subCode) : BaseCommand(kCode), subCode_(subCode) {}

    // The code, the sub-code and four zero bytes.
    void serialize(ByteStream& stream, const CommandContext* context) const override;

    std::uint8_t subCode() const noexcept { return subCode_; }

protected:
    // Overriding serializers call this first, so that their data follows the code and sub-code.
    void writeServiceHead(ByteStream& stream) const;

private:
    std::uint8_t subCode_;
};

// Adds no data and no answer fields: the inherited body goes out with sub-code 0x05.
class PlainTransferModeOnCommand final : public ServiceCommand {
public:
    using Response = BaseResponse;
    PlainTransferModeOnCommand() : ServiceCommand(0x05) {}
};

class PlainTransferModeOffCommand final : public ServiceCommand {
public:
    using Response = BaseResponse;
    PlainTransferModeOffCommand() : ServiceCommand(0x06) {}
};

class StartBlockingModeCommand final : public ServiceCommand {
public:
    using Response = BaseResponse;
    StartBlockingModeCommand() : ServiceCommand(0x07) {}
};

class StopBlockingModeCommand final : public ServiceCommand {
public:
    using Response = BaseResponse;
    StopBlockingModeCommand() : ServiceCommand(0x08) {}
};

class RebootCommand final : public ServiceCommand {
public:
    using Response = BaseResponse;
    RebootCommand() : ServiceCommand(0xF3) {}
};

class ReadBootloaderVersionCommand final : public ServiceCommand {
public:
    struct Fields : BaseResponse {
        // Hides the base function of the same name and calls it first; false means that the base
        // part failed and `version` was not read.
        static bool fillFields(ByteStream& stream, std::uint16_t expected, Fields& response);

        std::uint32_t version = 0;
    };
    using Response = Fields;

    ReadBootloaderVersionCommand() : ServiceCommand(0xEC) {}
};

class ReadNonResettableAmountsCommand final : public ServiceCommand {
public:
    struct Fields : BaseResponse {
        static bool fillFields(ByteStream& stream, std::uint16_t expected, Fields& response);

        // Filled in the order the values arrive, 8 bytes each; the array's size sets how many are
        // read, so changing it changes the answer layout expected.
        std::array<std::uint64_t, 4> amounts{};
    };
    using Response = Fields;

    ReadNonResettableAmountsCommand() : ServiceCommand(0xF4) {}
};

// Writes the factory serial number: 1 to 16 decimal digits, right-aligned in 16 ASCII zeros.
class ProgramFactorySerial final : public ServiceCommand {
public:
    using Response = BaseResponse;
    // Both the longest number accepted and the exact length of the field sent.
    static constexpr std::size_t kWidth = 16;

    explicit ProgramFactorySerial(std::string serialNumber)
        : ServiceCommand(0xF5), serialNumber_(std::move(serialNumber)) {}

    // Refuses an empty number, one above 16 characters and any character outside 0 to 9.
    // `serialize` does not repeat these checks: it would cut a longer number to its first 16
    // characters.
    bool isValid(const CommandContext* context) const override;
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::string serialNumber_;
};

// One glyph of a custom font: the bitmap holds whole bytes per row of `width` dots, one row
// per dot of `height`.
class PutCustomFontGlyphCommand final : public ServiceCommand {
public:
    using Response = BaseResponse;

    // The sizes are stored as given; whether the bitmap fits them is decided in `isValid`, not
    // here.
    PutCustomFontGlyphCommand(std::uint8_t symbol, std::uint16_t width, std::uint16_t height,
                              std::vector<std::uint8_t> bitmap)
        : ServiceCommand(0x03), symbol_(symbol), width_(width), height_(height), bitmap_(std::move(bitmap)) {}

    // True only when the bitmap's length matches the dimensions exactly. A zero width or height
    // therefore passes only with an empty bitmap.
    bool isValid(const CommandContext* context) const override;
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t symbol_;
    // In dots, not bytes: 9 dots already take 2 bytes in each row.
    std::uint16_t width_;
    std::uint16_t height_;
    std::vector<std::uint8_t> bitmap_;
};

}  // namespace orvanta
