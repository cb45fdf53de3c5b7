// The fiscal memory of the older registers: fiscalization, the parameters of a past one, the
// totals and the last record of the memory, the range of dates and sessions it holds, the
// fiscal reports over a range, and its initialisation.
//
// The memory sends its dates as a calendar day only; they become the day at the current local
// time of day, as the other day-only dates of the register do.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "classic/impl/impl.hpp"
#include "classic/impl/facade_moment.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

using Impl = classic_interface::Impl;

// A taxpayer number or register number for the register's fiscalization: decimal digits and
// nothing else, at most `maxDigits` of them and below `limit`. A sign, a blank or a stray
// character would otherwise be read past or cut off, and the register would be registered to
// another taxpayer for good.
std::uint64_t fiscalNumber(const Property<std::string>& property, std::size_t maxDigits, std::uint64_t limit) {
    const std::string_view text = property.get();
    if (text.empty() || text.size() > maxDigits) orvanta::throwInvalidProperty(property.name());
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') orvanta::throwInvalidProperty(property.name());
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value >= limit) orvanta::throwInvalidProperty(property.name());
    }
    return value;
}

constexpr std::size_t kInnDigits = 12;
constexpr std::uint64_t kInnLimit = std::uint64_t{1} << 48;
// The register number has no digit count of its own: its five bytes are the limit, and the
// leading zeros a printed register number has are let through.
constexpr std::size_t kRnmDigits = std::numeric_limits<std::size_t>::max();
constexpr std::uint64_t kRnmLimit = std::uint64_t{1} << 40;

void writeRange(Impl& impl, const orvanta::RangedFiscalReportResponse& answer) {
    impl.processResult(answer);
    impl.FirstSessionDate.set(orvanta::deviceDateToTime(answer.firstSessionDate));
    impl.LastSessionDate.set(orvanta::deviceDateToTime(answer.lastSessionDate));
    impl.FirstSessionNumber.set(answer.firstSessionNumber);
    impl.LastSessionNumber.set(answer.lastSessionNumber);
}

std::uint8_t reportKind(const Impl& impl) { return impl.ReportType.get() ? 1 : 0; }

}  // namespace

void classic_interface::Impl::Fiscalization() {
    auto& printer = device->nativePrinter();
    const std::uint64_t inn = fiscalNumber(INN, kInnDigits, kInnLimit);
    const std::uint64_t rnm = fiscalNumber(RNM, kRnmDigits, kRnmLimit);
    const auto answer = printer->fiscalization(static_cast<std::uint32_t>(NewPasswordTI.get()),
                                               orvanta::toWireNumber<5>(rnm), orvanta::toWireNumber<6>(inn));
    processResult(answer);
    RegistrationNumber.set(answer.registrationNumber);
    FreeRegistration.set(answer.freeRegistrations);
    SessionNumber.set(answer.sessionNumber);
    Date.set(orvanta::deviceDateToTime(answer.date));
}

void classic_interface::Impl::GetFiscalizationParameters() {
    auto& printer = device->nativePrinter();
    const auto answer =
        printer->readFiscalizationParametrs(orvanta::checkedByteProperty(RegistrationNumber, RegistrationNumber.name()));
    processResult(answer);
    NewPasswordTI.set(static_cast<std::int32_t>(answer.password));
    RNM.set(std::to_string(answer.registrationNumber));
    INN.set(std::to_string(answer.inn));
    SessionNumber.set(answer.sessionNumber);
    Date.set(orvanta::deviceDateToTime(answer.date));
}

void classic_interface::Impl::GetFMRecordsSum() {
    const auto answer = device->nativePrinter()->getFmRecordsSumm(TypeOfSumOfEntriesFM.get() ? 1 : 0);
    updateOperatorNumber(answer);
    Property<std::int64_t>* const sums[] = {&Summ1, &Summ2, &Summ3, &Summ4};
    for (std::size_t i = 0; i < answer.sums.size(); ++i) sums[i]->set(static_cast<std::int64_t>(answer.sums[i]));
}

void classic_interface::Impl::GetLastFMRecordDate() {
    const auto answer = device->nativePrinter()->getLastFmRecordDate();
    updateOperatorNumber(answer);
    TypeOfLastEntryFM.set(answer.recordType != 0);
    Date.set(orvanta::deviceDateToTime(answer.date));
}

void classic_interface::Impl::GetRangeDatesAndSessions() {
    writeRange(*this, device->nativePrinter()->getRangeDatesAndSessions());
}

void classic_interface::Impl::FiscalReportForDatesRange() {
    auto& printer = device->nativePrinter();
    const auto last = orvanta::facadeMoment(LastSessionDate);
    const auto first = orvanta::facadeMoment(FirstSessionDate);
    writeRange(*this, printer->fiscalReportOnDateRange(reportKind(*this), first, last));
}

void classic_interface::Impl::FiscalReportForSessionRange() {
    auto& printer = device->nativePrinter();
    const auto last = orvanta::checkedWordProperty(LastSessionNumber, LastSessionNumber.name());
    const auto first = orvanta::checkedWordProperty(FirstSessionNumber, FirstSessionNumber.name());
    writeRange(*this, printer->fiscalReportOnSessionRange(reportKind(*this), first, last));
}

void classic_interface::Impl::InitFM() { processResult(device->nativePrinter()->initFm()); }
