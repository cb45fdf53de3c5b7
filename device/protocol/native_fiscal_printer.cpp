/*
 * Sets up, connects and tears down the facade over the protocol object it owns, and keeps the
 * password its commands send. Password reads and writes take the protocol's recursive lock, so a
 * PasswordGuard can hold that lock and still call getPassword and setPassword on the same thread.
 * Text conversion for the register lives here too.
 */
#include "device/protocol/native_fiscal_printer.hpp"

#include <fmt/format.h>

#include "device/protocol/protocol_v1.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/io/stub_io_layer.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

std::string toDeviceText(std::string_view utf8) { return ventrix::utf8ToCp1251Marked(utf8, '?'); }

NativeFiscalPrinter::NativeFiscalPrinter()
    : NativeFiscalPrinter(std::make_unique<ProtocolV1>(std::make_unique<ventrix::StubIoLayer>())) {}

NativeFiscalPrinter::NativeFiscalPrinter(std::unique_ptr<PrinterProtocol> protocol, bool connectNow,
                                         std::uint32_t password)
    : protocol_(std::move(protocol)),
      password_(password),
      logger_(ventrix::getLogger(fmt::format("NativeFiscalPrinter_{}", fmt::ptr(this)))) {
    if (connectNow) protocol_->connect();
}

NativeFiscalPrinter::~NativeFiscalPrinter() {
    // `getProtocol` hands out the owning pointer itself; a caller may have taken it.
    if (protocol_) protocol_->disconnect();
    logger_.reset();
}

BaseResponse NativeFiscalPrinter::connect() {
    BaseResponse answer;
    answer.result = protocol_->connect() ? 0 : kResultIoError;
    return answer;
}

void NativeFiscalPrinter::disconnect() { protocol_->disconnect(); }

std::uint32_t NativeFiscalPrinter::getPassword() {
    const PrinterProtocol::Lock lock = protocol_->lock();
    return password_;
}

void NativeFiscalPrinter::setPassword(std::uint32_t password) {
    const PrinterProtocol::Lock lock = protocol_->lock();
    password_ = password;
}

// Members initialise in declaration order, so the lock is held before the password is saved and no
// other thread can change it in between.
PasswordGuard::PasswordGuard(NativeFiscalPrinter& printer, std::uint32_t password)
    : printer_(&printer),
      lock_(printer.getProtocol()->lock()),
      restore_(&NativeFiscalPrinter::setPassword),
      saved_(printer.getPassword()) {
    printer_->setPassword(password);
}

// Runs before lock_ is released, so other threads only see the restored password. The printer must
// outlive the guard.
PasswordGuard::~PasswordGuard() { (printer_->*restore_)(saved_); }

}  // namespace orvanta
