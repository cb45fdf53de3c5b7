/*
 * Helpers for tests that write register commands as hexadecimal text. Requests go straight to the
 * dispatcher, with no framing or connection between, and the answer comes back as bytes. Opening
 * or closing a session takes two steps, the command and then its completion on the register's
 * state, and the second must follow a successful first.
 */
#include "tests/emulator/fs/fs_bench.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fstest {

Bytes hex(const std::string& text) {
    Bytes out;
    if (!orvanta::emulator::fromHex(text, out)) throw std::invalid_argument("not hexadecimal: " + text);
    return out;
}

std::string hexOf(const Bytes& bytes) { return orvanta::emulator::toHex(bytes); }

// Low byte first, with a trailing space so that calls can be joined: le(300, 2) gives 2C 01.
std::string le(std::uint64_t value, std::size_t size) {
    Bytes b;
    for (std::size_t i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return hexOf(b) + " ";
}

FsBench::FsBench() = default;

Bytes FsBench::run(const Bytes& request) {
    orvanta::emulator::ConnectionTraits traits{true, false};
    return dispatcher_.execute(request, traits).answer;
}

std::uint8_t FsBench::result(const std::string& hexRequest) {
    Bytes a = run(hexRequest);
    // An answer starts with the two-byte command code; the result is the third byte.
    if (a.size() < 3) throw std::runtime_error("short answer " + hexOf(a));
    return a[2];
}

void FsBench::openSession() {
    ASSERT_EQ(result("FF 41 " + PW), 0);
    ASSERT_EQ(state([](RegisterState& s) { return orvanta::emulator::fsCompleteOpenSession(s); }), 0);
}

void FsBench::closeSession() {
    ASSERT_EQ(result("FF 42 " + PW), 0);
    ASSERT_EQ(state([](RegisterState& s) { return orvanta::emulator::fsCompleteCloseSession(s); }), 0);
}

}  // namespace fstest
