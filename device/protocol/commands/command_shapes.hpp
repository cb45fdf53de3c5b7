#pragma once
// The shapes most requests share, so a named command states only its code, its fields and
// its answer type.
#include <cstdint>
#include <tuple>

#include "device/protocol/base_command.hpp"

namespace orvanta {

// Fixed-width fields: numbers (least significant byte first) or byte arrays as they lie.
template <class T>
concept WireField = StreamNumber<T> || requires(T field) { std::tuple_size<T>::value; field[0] + 0u; };

// A password command followed by fixed-width fields in the order given.
template <std::uint16_t Code, WireField... Fields>
class NumbersPasswordCommand : public PasswordCommand {
public:
    static constexpr std::uint16_t kCode = Code;

    explicit NumbersPasswordCommand(std::uint32_t password, Fields... fields)
        : PasswordCommand(Code, password), fields_(fields...) {}

    void serialize(ByteStream& stream, const CommandContext* context) const override {
        PasswordCommand::serialize(stream, context);
        std::apply([&stream](const auto&... field) { (stream.writeValue(field), ...); }, fields_);
    }

private:
    std::tuple<Fields...> fields_;
};

// A command without password followed by fixed-width fields in the order given.
template <std::uint16_t Code, WireField... Fields>
class NumbersBaseCommand : public BaseCommand {
public:
    static constexpr std::uint16_t kCode = Code;

    explicit NumbersBaseCommand(Fields... fields) : BaseCommand(Code), fields_(fields...) {}

    void serialize(ByteStream& stream, const CommandContext* context) const override {
        BaseCommand::serialize(stream, context);
        std::apply([&stream](const auto&... field) { (stream.writeValue(field), ...); }, fields_);
    }

private:
    std::tuple<Fields...> fields_;
};

// A password command followed by one 5-byte amount.
template <std::uint16_t Code>
class AmountPasswordCommand : public PasswordCommand {
public:
    static constexpr std::uint16_t kCode = Code;

    AmountPasswordCommand(std::uint32_t password, std::uint64_t amount)
        : PasswordCommand(Code, password), amount_(toWireNumber<5>(amount)) {}

    void serialize(ByteStream& stream, const CommandContext* context) const override {
        PasswordCommand::serialize(stream, context);
        stream.writeValue(amount_);
    }

private:
    Amount5 amount_;
};

}  // namespace orvanta

// A named command of a given shape whose answer is decoded into its own nested `Fields`
// (defined with the answer records).
#define ORVANTA_COMMAND_WITH_FIELDS(Name, ...) \
    class Name final : public __VA_ARGS__ {    \
        using Shape = __VA_ARGS__;             \
                                               \
    public:                                    \
        struct Fields;                         \
        using Response = Fields;               \
        using Shape::Shape;                    \
    }

// A named command of a given shape with a shared answer type.
#define ORVANTA_COMMAND(Name, Answer, ...)  \
    class Name final : public __VA_ARGS__ { \
        using Shape = __VA_ARGS__;          \
                                            \
    public:                                 \
        using Response = Answer;            \
        using Shape::Shape;                 \
    }
