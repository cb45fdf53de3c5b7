/*
 * Builds the expected bytes of the link's two framings from plain data. v1Frame closes with the
 * XOR check, while v2Packet computes its CRC first and stuffs afterwards.
 */
#include "tests/support/wire_frames.hpp"

#include <boost/crc.hpp>

namespace testsupport {

std::uint8_t lrc(const Bytes& data) {
    auto x = static_cast<std::uint8_t>(data.size());
    // For data 01 02 the check is 02^01^02 = 01, so v1Frame gives 02 02 01 02 01.
    for (auto b : data) x ^= b;
    return x;
}

Bytes v1Frame(const Bytes& data) {
    Bytes f{0x02, static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(lrc(data));
    return f;
}

std::uint16_t crc16(const Bytes& data) {
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
    crc.process_bytes(data.data(), data.size());
    return crc.checksum();
}

Bytes v2Packet(std::uint16_t sequence, const Bytes& data) {
    // The length counts the two sequence bytes but not the CRC.
    auto len = static_cast<std::uint16_t>(data.size() + 2);
    Bytes body{static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(sequence),
               static_cast<std::uint8_t>(sequence >> 8)};
    body.insert(body.end(), data.begin(), data.end());
    std::uint16_t crc = crc16(body);
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    Bytes p{0x8F};
    // LEN, SEQ and CRC are stuffed like DATA, so 8F appears only at the start: sequence 0x008F
    // goes out as 9F 81 00.
    for (auto b : body) {
        if (b == 0x8F || b == 0x9F) {
            p.push_back(0x9F);
            p.push_back(b == 0x8F ? 0x81 : 0x83);
        } else {
            p.push_back(b);
        }
    }
    return p;
}

}  // namespace testsupport
