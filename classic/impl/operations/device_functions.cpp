// Numbered behaviours of the driver and the register that have no property of their own,
// switched and read one row of a table each.
#include <array>

#include "classic/impl/impl.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

using Impl = classic_interface::Impl;

// Where the register keeps "printing switched off": kind-1 registers in table 3, the others
// in table 17. It holds 2 to suppress printing and 0 to allow it.
struct SuppressionField {
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
};
constexpr std::uint8_t kKindWithOwnField = 1;
constexpr SuppressionField kKindOneSuppression{3, 1, 18};
constexpr SuppressionField kOtherSuppression{17, 1, 7};
constexpr std::uint64_t kPrintingSuppressed = 2;

SuppressionField suppressionField(Impl& impl) {
    return impl.device->getDeviceProperties().getModelKind() == kKindWithOwnField ? kKindOneSuppression
                                                                                   : kOtherSuppression;
}

void setSkipAllPrinting(Impl& impl, std::int32_t value) {
    const auto where = suppressionField(impl);
    impl.device->tables()->writeUnsigned(where.table, where.row, where.field, value != 0 ? kPrintingSuppressed : 0,
                                         orvanta::kSysAdmin);
}

std::int32_t getSkipAllPrinting(Impl& impl) {
    const auto where = suppressionField(impl);
    return impl.device->tables()->readUnsigned(where.table, where.row, where.field, orvanta::kSysAdmin) != 0 ? 1 : 0;
}

// A register connected now that has no error-text command would answer every failure of the
// next calls with 55 to the text request: refused up front, the function unchanged.
void setAutoReadDetailedErrorDescription(Impl& impl, std::int32_t value) {
    const bool on = value != 0;
    if (on && impl.Connected.get() && !impl.device->getDeviceProperties().hasErrorDescriptionCommand())
        throw orvanta::BadCommandResultException(orvanta::kResultCommandNotSupported);
    impl.autoReadDetailedErrorDescription = on;
}

void setPlainTransfer(Impl& impl, std::int32_t value) {
    impl.device->nativePrinter();  // the reconnect rule first
    impl.device->switchPlainTransfer(value != 0);
}

// Only the byte framing has the mode; any other reads as off.
std::int32_t getPlainTransfer(Impl& impl) {
    auto& protocol = impl.device->nativePrinter()->getProtocol();
    auto* byteFraming = dynamic_cast<orvanta::ProtocolV1*>(protocol.get());
    if (byteFraming == nullptr) return 0;
    const auto lock = protocol->lock();
    return byteFraming->isPlainTransfer() ? 1 : 0;
}

void setBlockingMode(Impl& impl, std::int32_t value) {
    auto& printer = impl.device->nativePrinter();
    impl.processResult(value != 0 ? printer->startBlockingMode() : printer->stopBlockingMode());
}

// The register does not tell whether it is blocked.
std::int32_t getBlockingMode(Impl&) { orvanta::throwNotSupported(); }

struct DeviceFunction {
    void (*set)(Impl&, std::int32_t value);
    std::int32_t (*get)(Impl&);
};

// Row n is function n (DFE_SkipAllPrinting = 0 ... DFE_UseDefaultPropertyIfNotSetByUser = 6).
constexpr std::array<DeviceFunction, 7> kDeviceFunctions{{
    {setSkipAllPrinting, getSkipAllPrinting},
    {setAutoReadDetailedErrorDescription, [](Impl& impl) -> std::int32_t { return impl.autoReadDetailedErrorDescription; }},
    {[](Impl& impl, std::int32_t value) { impl.dataPresentation = value; },
     [](Impl& impl) { return impl.dataPresentation; }},
    {setPlainTransfer, getPlainTransfer},
    {setBlockingMode, getBlockingMode},
    {[](Impl& impl, std::int32_t value) { impl.skipRequisitePrint = value != 0; },
     [](Impl& impl) -> std::int32_t { return impl.skipRequisitePrint; }},
    {[](Impl& impl, std::int32_t value) { impl.useDefaultPropertyIfNotSetByUser = value != 0; },
     [](Impl& impl) -> std::int32_t { return impl.useDefaultPropertyIfNotSetByUser; }},
}};

// A number outside the table, negative ones included, is a function the driver does not have.
const DeviceFunction& deviceFunction(const Impl& impl) {
    const auto number = static_cast<std::uint32_t>(impl.DeviceFunctionNumber.get());
    if (number >= kDeviceFunctions.size()) orvanta::throwNotSupported();
    return kDeviceFunctions[number];
}

}  // namespace

void classic_interface::Impl::SetDeviceFunction() { deviceFunction(*this).set(*this, ValueOfFunctionInteger.get()); }

void classic_interface::Impl::GetDeviceFunction() { ValueOfFunctionInteger.set(deviceFunction(*this).get(*this)); }
