#include "device/protocol/native_fiscal_printer.hpp"

#include <fmt/format.h>

#include "device/protocol/protocol_v1.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {
namespace {

constexpr bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 character a lead byte starts; 0 for a byte that starts none.
constexpr std::size_t leadLength(std::uint8_t byte) {
    if (byte < 0x80) return 1;
    if (byte >= 0xC2 && byte <= 0xDF) return 2;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xF0 && byte <= 0xF4) return 4;
    return 0;
}

// The text without a character that its end cuts off.
std::string_view withoutCutOffEnd(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<std::uint8_t>(text[text.size() - back]);
        if (isContinuation(byte)) continue;
        if (leadLength(byte) > back) text.remove_suffix(back);
        break;
    }
    return text;
}

// The length of the well-formed character at `position`, 0 when none starts there.
std::size_t characterLength(std::string_view text, std::size_t position) {
    const std::size_t length = leadLength(static_cast<std::uint8_t>(text[position]));
    if (length == 0 || position + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(static_cast<std::uint8_t>(text[position + i]))) return 0;
    }
    return length;
}

}  // namespace

std::string toDeviceText(std::string_view utf8) {
    const std::string_view text = withoutCutOffEnd(utf8);
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length = characterLength(text, position);
        if (length == 1) {
            out += text[position];
        } else if (length == 2 || length == 3) {
            out += ventrix::utf8ToCp1251(text.substr(position, length), nullptr, '?');
        } else {
            // Four-byte characters have no Windows-1251 byte, and a malformed byte is no
            // character at all: each leaves one mark where it stood.
            out += '?';
        }
        position += length == 0 ? 1 : length;
    }
    return out;
}

NativeFiscalPrinter::NativeFiscalPrinter()
    : NativeFiscalPrinter(std::make_unique<ProtocolV1>(ventrix::IoLayer::createFromURI(std::string(kDefaultConnectionUri)))) {}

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

PasswordGuard::PasswordGuard(NativeFiscalPrinter& printer, std::uint32_t password)
    : printer_(&printer),
      lock_(printer.getProtocol()->lock()),
      restore_(&NativeFiscalPrinter::setPassword),
      saved_(printer.getPassword()) {
    printer_->setPassword(password);
}

PasswordGuard::~PasswordGuard() { (printer_->*restore_)(saved_); }

}  // namespace orvanta
