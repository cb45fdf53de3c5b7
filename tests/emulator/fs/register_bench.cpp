/*
 * Turns hexadecimal text into requests, runs them through the dispatcher without any framing and
 * picks out the result byte. Commands and direct state access work on the same model, which lets
 * the session helpers begin with a command and finish in the state.
 */
#include "tests/emulator/fs/register_bench.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace emubench {

Bytes hex(const std::string& text) {
    Bytes out;
    if (!orvanta::emulator::fromHex(text, out)) throw std::invalid_argument("not hexadecimal: " + text);
    return out;
}

std::string hexOf(const Bytes& bytes) { return orvanta::emulator::toHex(bytes); }

// The size may be at most 8, as a shift by 64 bits is undefined. Higher bytes that do not fit are
// dropped: le(0x1234, 1) gives "34 ".
std::string le(std::uint64_t value, std::size_t size) {
    Bytes b;
    for (std::size_t i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return hexOf(b) + " ";
}

RegisterBench::RegisterBench() = default;

Bytes RegisterBench::run(const Bytes& request) {
    orvanta::emulator::ConnectionTraits traits{true, false};
    return dispatcher_.execute(request, traits).answer;
}

std::uint8_t RegisterBench::result(const std::string& hexRequest) {
    Bytes a = run(hexRequest);
    std::size_t at = !a.empty() && a[0] == 0xFF ? 2 : 1;
    if (a.size() <= at) throw std::runtime_error("short answer " + hexOf(a));
    return a[at];
}

// A failed ASSERT leaves only this helper, and the calling test runs on.
void RegisterBench::openSession() {
    ASSERT_EQ(result("FF 41 " + PW), 0);
    ASSERT_EQ(state([](RegisterState& s) { return orvanta::emulator::fsCompleteOpenSession(s); }), 0);
}

void RegisterBench::closeSession() {
    ASSERT_EQ(result("FF 42 " + PW), 0);
    ASSERT_EQ(state([](RegisterState& s) { return orvanta::emulator::fsCompleteCloseSession(s); }), 0);
}

}  // namespace emubench
