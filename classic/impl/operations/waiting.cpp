// Waiting until the register has finished printing, by polling its short state: a cleared
// paper stop is continued, missing paper fails at once, a lost link is borne for the
// connection timeout, and the whole wait has a time limit. Each poll holds the protocol lock
// for its own exchange only, so the OFD sender can talk to the register between polls.
#include <chrono>
#include <cstdint>
#include <thread>

#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"

namespace {

constexpr std::int32_t kNoPaper = -34;
using ShortState = orvanta::ReadShortStatusCommandFields;

// Modes (whole byte, so a status nibble means the report is not being printed) in which the
// register prints a report of its own.
bool printsReport(std::uint8_t mode) { return mode == 11 || mode == 12 || mode == 14; }

// What the answer of one poll says to do next.
enum class Next {
    Done,      // printing has finished
    Wait,      // pause and poll again
    LookAtMode // the submode says nothing more: the mode decides
};

class PrintingWait {
public:
    explicit PrintingWait(classic_interface::Impl& impl)
        : impl_(impl),
          connectionTimeout_(impl.ConnectionTimeout.get()),
          delay_(impl.WaitForPrintingDelay.get()),
          limit_(impl.WaitForPrintingTimeout.get()),
          modelKind_(impl.device->getDeviceProperties().getModelKind()),
          start_(std::chrono::steady_clock::now()) {}

    void run() {
        for (;;) {
            if (poll() == Next::Done) return;
            if (elapsedMs() >= limit_) {
                impl_.logger->warn(
                    "WaitForPrinting returned because of logical timeout, try to increase WaitForPrintingTimeout property");
                throw orvanta::BadCommandResultException(orvanta::ZelmorFiscalPrinter::kResultOperationTimeout);
            }
        }
    }

private:
    Next poll() {
        const auto state = impl_.device->nativePrinter()->readShortStatus();
        if (state.result < 0) {
            // The link may come back: only a failure that outlasts the connection timeout ends
            // the wait.
            if (elapsedMs() > connectionTimeout_) impl_.processResult(state);
            pause();
            return Next::Wait;
        }
        impl_.processResult(state);
        Next next = bySubmode(state.advancedMode);
        if (next == Next::LookAtMode) next = printsReport(state.mode) ? Next::Wait : Next::Done;
        if (next == Next::Wait) pause();
        return next;
    }

    Next bySubmode(std::uint8_t submode) {
        switch (submode) {
            case ShortState::kPaperPresent:
                // A platform register's submode tells the whole story of its printer; other
                // printers are asked whether they still print, and a busy one is waited for,
                // never taken as done. A register still in a report mode has not finished
                // either.
                if (modelKind_ != orvanta::DeviceProperties::kPlatformKind && impl_.device->readShortStatus()) return Next::Wait;
                return Next::LookAtMode;
            case ShortState::kPassivePaperAbsence:
            case ShortState::kActivePaperAbsence:
                throw orvanta::BadCommandResultException(kNoPaper);
            case ShortState::kPaperBack:
                impl_.updateOperatorNumber(impl_.device->nativePrinter()->continuePrint());
                return Next::LookAtMode;
            case ShortState::kPrintingLongReport:
            case ShortState::kPrintingOperation:
                return Next::Wait;
            default:
                return Next::LookAtMode;
        }
    }

    void pause() const {
        if (delay_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
    }

    std::int64_t elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }

    classic_interface::Impl& impl_;
    const std::int64_t connectionTimeout_;
    const std::int32_t delay_;
    const std::int64_t limit_;
    const std::uint8_t modelKind_;
    const std::chrono::steady_clock::time_point start_;
};

}  // namespace

void classic_interface::Impl::WaitForPrinting() { PrintingWait(*this).run(); }
