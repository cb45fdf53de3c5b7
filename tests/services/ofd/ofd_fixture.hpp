#pragma once
// A device object over the register emulator, whose OFD table points at the emulator's
// operator peer, and documents waiting in its fiscal storage.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "emulator/ofd/ofd_settings.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {

using emu::Bytes;
using emu::OperatorMode;
using testsupport::LogLines;

inline const bool kLogsCaught = LogLines::catchAll();

inline Bytes pattern(std::size_t size, std::uint8_t seed = 1) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return b;
}

class OfdRegister {
public:
    explicit OfdRegister(emu::Framing framing = emu::Framing::V1, const std::string& peerHost = "127.0.0.1")
        : register_(framing), peer_(register_.emulator().listenOperator(peerHost)), device_(register_.makeDevice()) {
        LogLines::clear();
        EXPECT_EQ(device_->nativePrinter()->connect().result, 0);
    }

    ZelmorFiscalPrinter& device() { return *device_; }
    void dropDevice() { device_.reset(); }
    // A new device object on a new connection to the same register.
    void remakeDevice() {
        device_ = register_.makeDevice();
        EXPECT_EQ(device_->nativePrinter()->connect().result, 0);
    }
    FDOSenderService& sender() { return device_->ofdSender(); }
    emu::OperatorPeer& peer() { return peer_; }
    EmulatedDevice& emulated() { return register_; }
    void control(const std::string& line) { register_.control(line); }
    template <class F>
    auto state(F&& f) {
        return register_.emulator().model().with(std::forward<F>(f));
    }

    // Settings that reach the peer, valid, with the factory system-administrator password.
    OfdConfig peerConfig(std::int64_t timeout = 2000) const {
        return OfdConfig(peer_.host(), peer_.port(), timeout, true, kDefaultSysAdminPassword);
    }
    void usePeer(std::int64_t timeout = 2000) { sender().setConfig(peerConfig(timeout)); }

    // A receipt without the operator's ticket; the storage's message for it is its number
    // (4 bytes, little-endian) followed by its TLV data.
    Bytes addWaitingDocument(std::uint32_t number, std::size_t tlvSize) {
        const Bytes tlv = pattern(tlvSize, static_cast<std::uint8_t>(number));
        state([&](emu::RegisterState& s) {
            auto& doc = s.fs.documents[number];
            doc.number = number;
            doc.type = emu::fs_doc::RECEIPT;
            doc.tlv = tlv;
            s.fs.lastDocumentNumber = std::max(s.fs.lastDocumentNumber, number);
        });
        Bytes message(4 + tlv.size());
        for (std::size_t i = 0; i < 4; ++i) message[i] = static_cast<std::uint8_t>(number >> (8 * i));
        std::copy(tlv.begin(), tlv.end(), message.begin() + 4);
        return message;
    }
    bool hasTicket(std::uint32_t number) {
        return state([&](emu::RegisterState& s) { return s.fs.documents.at(number).ticketReceived; });
    }
    // True once document `number` has its ticket; false after the timeout. A stop interrupts
    // the exchange in flight, so a test waits for the ticket before it stops the sender.
    bool waitForTicket(std::uint32_t number, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!hasTicket(number)) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    Bytes ticket(std::uint32_t number) {
        return state([&](emu::RegisterState& s) { return s.fs.documents.at(number).ticket; });
    }
    std::vector<emu::RequestRecord> requestsOf(std::uint16_t code) const { return register_.requestsOf(code); }
    std::vector<emu::RequestRecord> requests() const { return register_.requests(); }

private:
    EmulatedDevice register_;
    emu::OperatorPeer& peer_;
    std::unique_ptr<ZelmorFiscalPrinter> device_;
};

}  // namespace orvanta::test
