// The notifications about sold marked goods that the storage keeps for the marking server:
// the next one announced, read block by block, and confirmed so that the storage drops it.
// The driver keeps nothing between the calls; everything travels through the properties.
#include <cstdint>
#include <string>

#include "classic/impl/impl.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

constexpr std::int64_t kLargestNotificationNumber = 0xFFFFFFFF;
constexpr std::int64_t kLargestCheckValue = 0xFFFF;

// A value the field cannot carry whole is refused, not cut: a cut number or check value
// would confirm, and so drop, another notification than the one read.
std::int64_t checkedUpTo(const Property<std::int64_t>& property, std::int64_t largest) {
    const std::int64_t value = property.get();
    if (value < 0 || value > largest) orvanta::throwInvalidProperty(property.name());
    return value;
}

}  // namespace

void classic_interface::Impl::FNBeginReadNotifications() {
    const auto answer = device->nativePrinter()->beginMarkingCodeNotificationLoading();
    processResult(answer);
    NotificationCount.set(answer.notificationCount);
    NotificationNumber.set(answer.notificationNumber);
    NotificationSize.set(answer.notificationSize);
}

void classic_interface::Impl::FNReadNotificationBlock() {
    const auto answer = device->nativePrinter()->readNotificationBlock();
    processResult(answer);
    NotificationNumber.set(answer.notificationNumber);
    NotificationSize.set(answer.notificationSize);
    DataOffset.set(answer.dataOffset);
    DataBlockSize.set(answer.blockSize);
    // One character per byte, zero bytes included.
    setDataBlock(std::string(answer.data.begin(), answer.data.end()));
}

void classic_interface::Impl::FNConfirmNotificationRead() {
    auto& printer = device->nativePrinter();
    const auto number = static_cast<std::uint32_t>(checkedUpTo(NotificationNumber, kLargestNotificationNumber));
    const auto check = static_cast<std::uint16_t>(checkedUpTo(CheckSum, kLargestCheckValue));
    processResult(printer->confirmNotificationRead(number, check));
}
