// The register's clock (setting the date and time, confirming the date after a restart), the
// way out of a mode that blocks normal work, and the service resets: settings, totals,
// tables and a restart.
#include <cstdint>

#include "classic/impl/facade_moment.hpp"
#include "classic/impl/impl.hpp"

namespace {

using orvanta::NativeFiscalPrinter;
using Impl = classic_interface::Impl;

using ServiceCommand = orvanta::BaseResponse (NativeFiscalPrinter::*)();

void runService(Impl& impl, ServiceCommand command) {
    auto& printer = impl.device->nativePrinter();
    impl.processResult(((*printer).*command)());
}

using ClockCommand = orvanta::BaseResponse (NativeFiscalPrinter::*)(NativeFiscalPrinter::TimePoint);

void setClock(Impl& impl, ClockCommand command, const Property<std::int64_t>& moment) {
    auto& printer = impl.device->nativePrinter();
    impl.processResult(((*printer).*command)(orvanta::facadeMoment(moment)));
}

// Register modes ResetECR leads out of, and those in which the register prints on its own.
namespace mode {
constexpr std::int32_t kDataOutput = 1;
constexpr std::int32_t kDateUnconfirmed = 6;
constexpr std::int32_t kOpenDocument = 8;
constexpr std::int32_t kTestRun = 10;
constexpr std::int32_t kFullReport = 11;
constexpr std::int32_t kJournalReport = 12;
constexpr std::int32_t kSlipLoad = 14;
}  // namespace mode

constexpr int kResetAttempts = 10;
constexpr std::int32_t kUnableToReset = -35;

// What one attempt found: the register is free, or it was acted on (or is printing) and the
// next attempt looks again.
enum class Reset { Done, LookAgain };

Reset leaveMode(Impl& impl, std::int32_t current) {
    auto& printer = impl.device->nativePrinter();
    switch (current) {
        case mode::kDataOutput: impl.processResult(printer->interruptDataStream()); return Reset::LookAgain;
        case mode::kDateUnconfirmed:
            impl.processResult(printer->dateConfirmation(orvanta::facadeMoment(impl.Date)));
            return Reset::LookAgain;
        case mode::kOpenDocument:
            impl.updateOperatorNumber(printer->cancelCheck());
            impl.productCodeSent = false;
            return Reset::LookAgain;
        case mode::kTestRun: impl.updateOperatorNumber(printer->interruptTest()); return Reset::LookAgain;
        case mode::kFullReport:
        case mode::kJournalReport:
        case mode::kSlipLoad: return Reset::LookAgain;
        default: return Reset::Done;
    }
}

}  // namespace

void classic_interface::Impl::SetDate() { setClock(*this, &NativeFiscalPrinter::dateProgramm, Date); }
void classic_interface::Impl::SetTime() { setClock(*this, &NativeFiscalPrinter::timeProgramm, Time); }
void classic_interface::Impl::ConfirmDate() { setClock(*this, &NativeFiscalPrinter::dateConfirmation, Date); }

// Every attempt reads the register's mode afresh (into ECRMode and the other short-state
// properties) after it has finished printing, so that the action matches what the register
// is doing now and ECRMode shows where it ended.
void classic_interface::Impl::ResetECR() {
    for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
        WaitForPrinting();
        GetShortECRStatus();
        if (leaveMode(*this, ECRMode.get()) == Reset::Done) return;
    }
    throw orvanta::BadCommandResultException(kUnableToReset);
}

void classic_interface::Impl::ResetSettings() { runService(*this, &NativeFiscalPrinter::resetSettings); }

void classic_interface::Impl::ResetSummary() {
    autoOpenSession();
    runService(*this, &NativeFiscalPrinter::resetSummary);
}

void classic_interface::Impl::InitTable() { runService(*this, &NativeFiscalPrinter::initTables); }

// The answer, when one comes before the register goes away, is all there is to report: the
// register is not waited for.
void classic_interface::Impl::RebootKKT() { runService(*this, &NativeFiscalPrinter::reboot); }
