// Opening the register's day, the day's reports and the fiscal storage's first steps of
// opening and closing a day.
//
// Before it opens a day the driver leaves its stamp (product, version, UTC time) in a table
// of the register, so the register records which driver opened it. The stamp is a courtesy:
// nothing about it ever keeps the day from opening.
#include <ctime>
#include <exception>
#include <string>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "catalogue/settings.hpp"
#include "classic/impl/impl.hpp"
#include "device/protocol/device_dates.hpp"

namespace {

using orvanta::NativeFiscalPrinter;
using Impl = classic_interface::Impl;

// Where the register keeps the name of the driver that opened its day: a text field.
constexpr std::uint8_t kDriverInfoTable = 25;
constexpr std::uint16_t kDriverInfoRow = 1;
constexpr std::uint8_t kDriverInfoField = 1;
// Registers of this kind have no such table.
constexpr std::uint8_t kUnstampedModelKind = 1;
void stampDriverVersion(Impl& impl) {
    try {
        if (impl.device->getDeviceProperties().getModelKind() == kUnstampedModelKind) return;
        const std::string stamp = fmt::format("orvanta {} {}", orvanta::settings::kDriverVersion,
                                              orvanta::isoTimeText(std::time(nullptr)) + "Z");
        impl.device->tables()->writeString(kDriverInfoTable, kDriverInfoRow, kDriverInfoField, stamp,
                                           orvanta::kSysAdmin);
    } catch (const std::exception& failure) {
        impl.logger->warn("unable to write driver info to tables: {}", failure.what());
    } catch (...) {
        impl.logger->warn("unable to write driver info to tables: {}", "unknown reason");
    }
}

// The report family: one command without arguments, answered by the operator number.
using ReportCommand = orvanta::BaseOperatorNumberResponse (NativeFiscalPrinter::*)();

void printReport(Impl& impl, ReportCommand command) {
    auto& printer = impl.device->nativePrinter();
    impl.updateOperatorNumber(((*printer).*command)());
}

// The fiscal storage's steps: a command without arguments whose answer carries nothing else.
using StepCommand = orvanta::BaseResponse (NativeFiscalPrinter::*)();

void runStep(Impl& impl, StepCommand command) {
    auto& printer = impl.device->nativePrinter();
    impl.processResult(((*printer).*command)());
}

}  // namespace

void classic_interface::Impl::OpenSession() {
    stampDriverVersion(*this);
    printReport(*this, &NativeFiscalPrinter::openSession);
}

// The fiscal storage's name for the same opening, stamp included.
void classic_interface::Impl::FNOpenSession() { OpenSession(); }

void classic_interface::Impl::PrintReportWithCleaning() {
    printReport(*this, &NativeFiscalPrinter::printReportWithCleaning);
}
void classic_interface::Impl::PrintReportWithoutCleaning() {
    printReport(*this, &NativeFiscalPrinter::printReportWithoutCleaning);
}
void classic_interface::Impl::PrintDepartmentReport() {
    printReport(*this, &NativeFiscalPrinter::printDepartmentReport);
}
void classic_interface::Impl::PrintTaxReport() { printReport(*this, &NativeFiscalPrinter::printTaxReport); }
void classic_interface::Impl::PrintCashierReport() { printReport(*this, &NativeFiscalPrinter::printCashierReport); }
void classic_interface::Impl::PrintOperationReg() {
    printReport(*this, &NativeFiscalPrinter::printOperationRegisters);
}
void classic_interface::Impl::PrintZReportInBuffer() {
    printReport(*this, &NativeFiscalPrinter::printZReportInBuffer);
}
void classic_interface::Impl::PrintZReportFromBuffer() {
    printReport(*this, &NativeFiscalPrinter::printZReportFromBuffer);
}

void classic_interface::Impl::FNBeginOpenSession() { runStep(*this, &NativeFiscalPrinter::startOpenSession); }
void classic_interface::Impl::FNBeginCloseSession() { runStep(*this, &NativeFiscalPrinter::startCloseSession); }
void classic_interface::Impl::InterruptFullReport() { runStep(*this, &NativeFiscalPrinter::interruptFullReport); }
