// Accessors the catalogue marks special: they do more than read or store their own record.
// The connection setters are in connection.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "classic/impl/impl.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

// The bytes of a text as spaced upper-case hexadecimal pairs ("41 42").
std::string textToHexString(const std::string& text) {
    return ventrix::toHexString(std::vector<std::uint8_t>(text.begin(), text.end()), false, true);
}

std::string hexToText(const std::string& hex) {
    const auto bytes = ventrix::hexToBytes(hex);
    return std::string(bytes.begin(), bytes.end());
}

std::string bytesToHex(const std::vector<std::uint8_t>& bytes) { return ventrix::toHexString(bytes, false, true); }

}  // namespace

// A pair in step: the application's value is stored, its twin written by the driver, so the
// twin's change is reported and the value set is not.
void classic_interface::Impl::Set_BarCode(const std::string& value) {
    BarCode.store(value);
    BarcodeHex.set(textToHexString(BarCode.get()));
    barcodeShowText = 1;
}

void classic_interface::Impl::Set_BarcodeHex(const std::string& value) {
    BarcodeHex.store(value);
    BarCode.set(hexToText(BarcodeHex.get()));
    barcodeShowText = 0;
}

void classic_interface::Impl::Set_BlockData(const std::vector<std::uint8_t>& value) {
    BlockData.store(value);
    BlockDataHex.set(bytesToHex(BlockData.get()));
}

void classic_interface::Impl::Set_RandomSequence(const std::vector<std::uint8_t>& value) {
    RandomSequence.store(value);
    RandomSequenceHex.set(bytesToHex(RandomSequence.get()));
}

void classic_interface::Impl::Set_TLVData(const std::vector<std::uint8_t>& value) {
    TLVData.store(value);
    TLVDataHex.set(bytesToHex(TLVData.get()));
}

void classic_interface::Impl::Set_BlockDataHex(const std::string& value) {
    BlockDataHex.store(value);
    BlockData.set(ventrix::hexToBytes(BlockDataHex.get()));
}

void classic_interface::Impl::Set_RandomSequenceHex(const std::string& value) {
    RandomSequenceHex.store(value);
    RandomSequence.set(ventrix::hexToBytes(RandomSequenceHex.get()));
}

void classic_interface::Impl::Set_TLVDataHex(const std::string& value) {
    TLVDataHex.store(value);
    TLVData.set(ventrix::hexToBytes(TLVDataHex.get()));
}

// LineData's own setter leaves LineDataHex alone: only this direction is kept in step.
void classic_interface::Impl::Set_LineDataHex(const std::string& value) {
    LineDataHex.store(value);
    LineData.set(hexToText(LineDataHex.get()));
}

void classic_interface::Impl::setDataBlock(const std::string& text) {
    DataBlock.set(text);
    DataBlockHex.set(textToHexString(text));
}

// The device object gets the value on every call, also an unchanged one; Connect hands the
// first three over again to each new device object (the service-centre password it does not).
void classic_interface::Impl::Set_Password(unsigned int value) {
    Password.store(static_cast<std::int32_t>(value));
    device->setPassword(value);
}

void classic_interface::Impl::Set_SysAdminPassword(unsigned int value) {
    SysAdminPassword.store(static_cast<std::int32_t>(value));
    device->setSysAdminPassword(value);
}

void classic_interface::Impl::Set_SCPassword(unsigned int value) {
    SCPassword.store(static_cast<std::int32_t>(value));
    device->setSCPassword(value);
}

void classic_interface::Impl::Set_ReconnectPort(bool value) {
    ReconnectPort.store(value);
    device->setReconnectPort(value);
}

// Against the stored value: while tracking is on, an untouched AutoEoD reads false even
// with the sender running, and switching it off must still stop the sender. Starting a
// running sender does nothing.
void classic_interface::Impl::Set_AutoEoD(bool value) {
    if (value == AutoEoD.storedValue()) return;
    AutoEoD.store(value);
    if (value)
        device->startOFDSender(OFDPollPeriod.get());
    else
        device->stopOFDSender();
}

void classic_interface::Impl::Set_AutoOFDExchange(bool value) { Set_AutoEoD(value); }

// A bool the interface passes as an integer: any non-zero value is true, and it reads as 1 or 0.
int classic_interface::Impl::Get_DelayOnDisconnect() const { return DelayOnDisconnect.get() ? 1 : 0; }
void classic_interface::Impl::Set_DelayOnDisconnect(int value) { DelayOnDisconnect.store(value != 0); }
