// Waiting for the register to finish printing, and the recovery after a command it refused
// because the shift was not open.
#include <thread>

#include "device/protocol/exceptions.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"

namespace orvanta {

namespace {

constexpr std::int32_t kIncorrectFsState = 2;
constexpr std::int32_t kSessionOver24Hours = 22;
using ShortState = ReadShortStatusCommandFields;
constexpr std::uint8_t kShiftClosedMode = 4;
constexpr std::uint8_t kFsShiftClosed = 0;
constexpr std::uint8_t kPrinterReadyBit = 0x01;

}  // namespace

bool ZelmorFiscalPrinter::readShortStatus() {
    if (getDeviceProperties().getModelKind() == DeviceProperties::kPlatformKind) {
        const auto state = nativePrinter()->readShortStatus();
        throwIfFailed(state);
        // Above passive paper absence the printer is busy or out of paper.
        return state.advancedMode > ShortState::kPassivePaperAbsence;
    }
    const auto printer = nativePrinter()->readShortIBMPrinterStatus();
    if (printer.result == kResultCommandNotSupported) return false;
    throwIfFailed(printer);
    return (printer.extra & kPrinterReadyBit) == 0;
}

std::int32_t ZelmorFiscalPrinter::waitWhilePrinting(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A pause after every answer, however long the exchange took: the register gets time
        // to print between two polls.
        if (std::chrono::steady_clock::now() + kPrintingPollPeriod > deadline) return kResultOperationTimeout;
        std::this_thread::sleep_for(kPrintingPollPeriod);
        const auto state = nativePrinter()->readShortStatus();
        if (state.result != 0 || state.advancedMode != ShortState::kPrintingOperation) return state.result;
    }
}

bool ZelmorFiscalPrinter::openSessionAndWait(std::uint32_t resultCode) {
    if (resultCode == kIncorrectFsState) {
        const auto fs = nativePrinter()->getFsStatus();
        if (fs.result != 0 || fs.sessionState != kFsShiftClosed) return false;
    } else if (resultCode == kSessionOver24Hours) {
        const auto state = nativePrinter()->readShortStatus();
        if (state.result != 0 || state.mode == kShiftClosedMode) return false;
    } else {
        return false;
    }
    if (nativePrinter()->openSession().result != 0) return false;
    return waitWhilePrinting() == 0;
}

}  // namespace orvanta
