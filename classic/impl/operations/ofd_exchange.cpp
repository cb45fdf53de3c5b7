// One exchange with the fiscal data operator on demand, on the caller's thread, to the
// operator the application names in its properties rather than the one in the register's
// tables. A sender of its own that is never started does it, so no thread is made and the
// device object's background sender keeps its settings. Both pass through the device object's
// round gate: a round of the background sender in progress ends before this one begins.
#include <algorithm>
#include <cstdint>

#include "classic/impl/impl.hpp"

void classic_interface::Impl::OFDExchange() {
    using orvanta::ZelmorFiscalPrinter;
    // Destroyed on every path without the protocol lock held: its destructor stops it, and a
    // stop must never wait under that lock.
    orvanta::FDOSenderService sender(*device,
                                     orvanta::OfdConfig(ZelmorFiscalPrinter::kInitialOfdHost,
                                                        ZelmorFiscalPrinter::kInitialOfdPort,
                                                        ZelmorFiscalPrinter::kInitialOfdTimeout, false,
                                                        orvanta::kDefaultSysAdminPassword),
                                     ZelmorFiscalPrinter::kInitialOfdPollPeriod);
    const auto password = static_cast<std::uint32_t>(SysAdminPassword.get());
    // No time at all for a limit of 0 or less: the exchange then fails at once rather than
    // waiting without end.
    const std::int64_t timeout = std::max<std::int64_t>(Timeout.get(), 0);
    const auto port = static_cast<std::uint16_t>(static_cast<std::uint32_t>(OFDPort.get()) & 0xFFFF);
    sender.setConfig(orvanta::OfdConfig(OFDServer.get(), port, timeout, true, password));

    orvanta::BaseResponse outcome;
    outcome.result = sender.exchange();
    processResult(outcome);
}
