#pragma once
// The classic model over the emulated register for the fiscal-storage receipt and marking
// tests: the requests the register saw, the documents it signed, and the TLVs inside them.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/range_checks.hpp"
#include "tests/support/emulated_classic.hpp"

namespace orvanta::test {

using Bytes = std::vector<std::uint8_t>;

// Where the arguments of a two-byte command begin, behind the code and the password.
inline constexpr std::size_t kFsArguments = 6;

// One TLV of a list: its tag and value.
struct Tlv {
    std::uint16_t tag;
    Bytes value;
};

// The TLVs of `bytes` one level deep; a malformed tail is left out.
inline std::vector<Tlv> tlvsOf(const Bytes& bytes) {
    std::vector<Tlv> found;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const std::size_t length = bytes[at + 2] | bytes[at + 3] << 8;
        if (at + 4 + length > bytes.size()) break;
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at + 4);
        found.push_back({static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8),
                         Bytes(begin, begin + static_cast<std::ptrdiff_t>(length))});
        at += 4 + length;
    }
    return found;
}

inline std::vector<Bytes> valuesOf(const std::vector<Tlv>& list, std::uint16_t tag) {
    std::vector<Bytes> values;
    for (const auto& t : list)
        if (t.tag == tag) values.push_back(t.value);
    return values;
}

inline Bytes tlvBytes(std::uint16_t tag, const Bytes& value) {
    Bytes out{static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
              static_cast<std::uint8_t>(value.size()), static_cast<std::uint8_t>(value.size() >> 8)};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text of the range failure that names `name`.
inline std::string invalidProperty(const char* name) {
    try {
        throwInvalidProperty(name);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// One bad value for a table of refusals: what spoils the properties, and the name the
// failure must give.
struct Refusal {
    const char* name;
    std::function<void(classic_interface::Impl&)> spoil;
    const char* named;
};

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A register whose model parameter 23 says it speaks the platform protocol.
inline void platformRegister(emu::RegisterState& state) {
    EmulatedClassic::answersErrorTexts(state);
    state.model.flags |= emu::ModelParameters::PLATFORM_FLAG;
}

class FsClassic {
public:
    explicit FsClassic(emu::Framing framing, const EmulatedClassic::Prepare& prepare = EmulatedClassic::answersErrorTexts)
        : classic(framing, Port::Tcp, "emulated", prepare) {}

    classic_interface::Impl& impl() { return classic.impl(); }
    int run(const char* name, void (classic_interface::Impl::*operation)()) { return classic.run(name, operation); }
    template <class F>
    auto state(F&& f) {
        return classic.emulator().model().with(std::forward<F>(f));
    }
    std::vector<emu::RequestRecord> requests() { return classic.device().requests(); }
    std::vector<std::uint16_t> codes() {
        std::vector<std::uint16_t> found;
        for (const auto& r : requests()) found.push_back(r.code);
        return found;
    }
    std::size_t countOf(std::uint16_t code) { return classic.device().requestsOf(code).size(); }
    // The arguments of the last request with `code`, behind its password.
    Bytes lastArguments(std::uint16_t code) {
        const auto found = classic.device().requestsOf(code);
        if (found.empty()) return {};
        const Bytes& request = found.back().request;
        if (request.size() < kFsArguments) return {};
        return Bytes(request.begin() + static_cast<std::ptrdiff_t>(kFsArguments), request.end());
    }
    void openDay() { ASSERT_EQ(run("OpenSession", &classic_interface::Impl::OpenSession), 0); }

    EmulatedClassic classic;
};

}  // namespace orvanta::test
