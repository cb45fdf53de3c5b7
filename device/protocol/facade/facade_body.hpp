#pragma once
// The body every command method of the facade shares; included only by the method files.
#include <array>
#include <string>
#include <type_traits>
#include <utility>

#include "device/protocol/native_fiscal_printer.hpp"

namespace orvanta::facade {

// A text argument the command carries in the register's code page: converted under the
// protocol's lock, just before the record is built.
struct Utf8Text {
    const std::string& text;
};

inline std::string prepare(Utf8Text argument) { return toDeviceText(argument.text); }

template <class T>
T&& prepare(T&& argument) {
    return std::forward<T>(argument);
}

inline TaxGroups taxGroups(std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4) {
    return {tax1, tax2, tax3, tax4};
}

inline std::uint64_t number(const Amount5& amount) { return fromWireNumber(amount); }
inline std::uint64_t number(const Number6& value) { return fromWireNumber(value); }

template <std::size_t N, std::size_t W>
std::array<std::uint64_t, N> numbers(const std::array<std::array<std::uint8_t, W>, N>& values) {
    std::array<std::uint64_t, N> result{};
    for (std::size_t i = 0; i < N; ++i) result[i] = fromWireNumber(values[i]);
    return result;
}

}  // namespace orvanta::facade

namespace orvanta {

template <class Command, class... Args>
typename Command::Response NativeFiscalPrinter::execute(Args&&... args) {
    using Response = typename Command::Response;
    PrinterProtocol::Lock lock = protocol_->lock();
    auto build = [&] {
        if constexpr (std::is_base_of_v<PasswordCommand, Command>) {
            return Command(password_, facade::prepare(std::forward<Args>(args))...);
        } else {
            return Command(facade::prepare(std::forward<Args>(args))...);
        }
    };
    const Command command = build();
    try {
        return protocol_->send<Response>(command);
    } catch (const Exception& e) {
        // An answer too short or malformed to decode is a failed command like any other: its
        // callers judge results, and an exception here would escape a worker thread's loop.
        Response failed;
        failed.result = e.code();
        failed.command = command.code();
        return failed;
    }
}

}  // namespace orvanta
