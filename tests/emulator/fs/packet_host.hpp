#pragma once
// The host side of the packet framing over a real TCP connection, its packets made and checked
// by the hand-written frames of tests/support so that tests never lean on the emulator's own framing code.
#include <cstdint>

#include "tests/emulator/fs/register_bench.hpp"

namespace emubench {

class PacketHost {
public:
    // The first packet gets the sequence number `firstSequence`.
    explicit PacketHost(std::uint16_t port, std::uint16_t firstSequence = 1);
    ~PacketHost();
    PacketHost(const PacketHost&) = delete;
    PacketHost& operator=(const PacketHost&) = delete;

    // Sends DATA as the next packet and returns the DATA of the answer (empty when none came).
    Bytes exchange(const Bytes& data);
    // True when the emulator ended the connection within two seconds.
    bool sawEnd();

private:
    bool readByte(std::uint8_t& b);
    Bytes readAnswer();

    int fd_ = -1;
    std::uint16_t seq_ = 0;
};

}  // namespace emubench
