// The register's own settings and service runs: port exchange parameters, the decimal point,
// the service-centre password, the serial number, memory dumps and the self-test.
#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace {

using Impl = classic_interface::Impl;

// The register's speed codes: 0 (2400 baud) to 6 (115200) are in use, it accepts up to 9.
constexpr std::int32_t kHighestBaudRateCode = 9;
constexpr std::int32_t kFirstDeviceCode = 1, kLastDeviceCode = 7;
constexpr std::int32_t kShortestTestMinutes = 1, kLongestTestMinutes = 99;

std::int32_t checkedWithin(std::int32_t value, std::int32_t lowest, std::int32_t highest, std::string_view name) {
    if (value < lowest || value > highest) orvanta::throwInvalidProperty(name);
    return value;
}

// The register's timeout byte in milliseconds: itself up to 150, then steps of 150 ms up to
// 249, then steps of 15 s. The command turns milliseconds back into the same byte. A negative
// byte means nothing to the register.
std::int64_t timeoutByteInMilliseconds(std::int32_t byte) {
    if (byte < 0) orvanta::throwInvalidProperty("Timeout");
    if (byte <= 150) return byte;
    if (byte < 250) return (std::int64_t{byte} - 149) * 150;
    return (std::int64_t{byte} - 248) * 15000;
}

}  // namespace

// The port's speed code and timeout byte land in BaudRate and Timeout as the register keeps
// them, so SetExchangeParam writes them back unchanged. Written straight into the records:
// the setters would rebuild the connection URI from them.
void classic_interface::Impl::GetExchangeParam() {
    const auto port = orvanta::checkedByteProperty(PortNumber, "PortNumber");
    const auto answer = device->nativePrinter()->getExchangeOptions(port);
    updateOperatorNumber(answer);
    BaudRate.set(answer.baudRate);
    Timeout.set(answer.timeout);
}

void classic_interface::Impl::SetExchangeParam() {
    const std::int64_t milliseconds = timeoutByteInMilliseconds(Timeout.get());
    const auto speed = checkedWithin(BaudRate.get(), 0, kHighestBaudRateCode, "BaudRate");
    const auto port = orvanta::checkedByteProperty(PortNumber, "PortNumber");
    processResult(device->nativePrinter()->setExchangeOptions(port, static_cast<std::uint8_t>(speed), milliseconds));
}

void classic_interface::Impl::SetPointPosition() {
    processResult(device->nativePrinter()->setPointPosition(PointPosition.get() ? 1 : 0));
}

// 0xF3 goes under the current service-centre password; the facade's own password is back for
// the next command, also when the register refuses.
void classic_interface::Impl::SetSCPassword() {
    auto& printer = device->nativePrinter();
    const orvanta::PasswordGuard serviceCentre(*printer, static_cast<std::uint32_t>(SCPassword.get()));
    processResult(printer->setNewSCPassword(static_cast<std::uint32_t>(NewSCPassword.get())));
}

// A register with fiscal storage takes its factory number by the service command, an older
// one by 0x60.
void classic_interface::Impl::SetSerialNumber() {
    auto& printer = device->nativePrinter();
    const bool fiscalStorage = device->getDeviceProperties().hasFsSupport();
    processResult(fiscalStorage ? printer->programFactorySerial(SerialNumber.get())
                                : printer->setSerialNumber(SerialNumber.get()));
}

void classic_interface::Impl::ReadSerialNumber() {
    const auto table = device->getDeviceProperties().getFsTableNmb();
    SerialNumber.set(device->tables()->readString(table, 1, 1, orvanta::kSysAdmin));
}

void classic_interface::Impl::DampRequest() {
    const auto code = checkedWithin(DeviceCode.get(), kFirstDeviceCode, kLastDeviceCode, "DeviceCode");
    const auto answer = device->nativePrinter()->dumpRequest(static_cast<std::uint8_t>(code));
    processResult(answer);
    DataBlockNumber.set(answer.blockCount);
}

// One block of the dump DampRequest began: which device it comes from, its number and its
// bytes as they came.
void classic_interface::Impl::GetData() {
    const auto answer = device->nativePrinter()->dumpNextData();
    processResult(answer);
    DeviceCode.set(answer.deviceCode);
    DeviceCodeDescription.set(orvanta::deviceCodeName(answer.deviceCode, orvanta::currentLanguage()));
    DataBlockNumber.set(answer.blockNumber);
    setDataBlock(std::string(answer.data.begin(), answer.data.end()));
}

void classic_interface::Impl::InterruptDataStream() { processResult(device->nativePrinter()->interruptDataStream()); }

void classic_interface::Impl::Test() {
    const auto minutes = checkedWithin(RunningPeriod.get(), kShortestTestMinutes, kLongestTestMinutes, "RunningPeriod");
    updateOperatorNumber(device->nativePrinter()->test(static_cast<std::uint8_t>(minutes)));
}

void classic_interface::Impl::InterruptTest() { updateOperatorNumber(device->nativePrinter()->interruptTest()); }
