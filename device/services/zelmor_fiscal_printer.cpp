#include "device/services/zelmor_fiscal_printer.hpp"

#include <stdexcept>

#include "device/protocol/protocol_options.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta {

namespace {

// The error-text command carries the code in one byte.
constexpr std::int32_t kFirstRegisterCode = 1;
constexpr std::int32_t kLastRegisterCode = 255;
constexpr std::int32_t kResultUnknownError = -8;

std::string localErrorText(std::int32_t code) { return errorText(code, currentLanguage()); }

}  // namespace

ZelmorFiscalPrinter::ZelmorFiscalPrinter() : ZelmorFiscalPrinter(std::make_unique<NativeFiscalPrinter>()) {}

ZelmorFiscalPrinter::ZelmorFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> printer) : printer_(std::move(printer)) {
    if (!printer_) throw LogicException(kResultUnknownError, "device object without a command facade");
    printer_->getProtocol()->setDeviceContext(this);
}

ZelmorFiscalPrinter::~ZelmorFiscalPrinter() {
    if (auto& protocol = printer_->getProtocol()) {
        const auto lock = protocol->lock();
        protocol->setDeviceContext(nullptr);
    }
}

void ZelmorFiscalPrinter::reconnectIfDown() {
    if (getReconnectPort() && !printer_->getProtocol()->isConnected()) printer_->connect();
}

const std::shared_ptr<NativeFiscalPrinter>& ZelmorFiscalPrinter::nativePrinter() {
    reconnectIfDown();
    return printer_;
}

void ZelmorFiscalPrinter::switchPlainTransfer(bool on) {
    auto* protocol = dynamic_cast<ProtocolV1*>(printer_->getProtocol().get());
    if (protocol == nullptr)
        throw Exception(kResultInvalidCommand, "switch to plain transfer only allowed for protocol v1");
    if (protocol->transport() == nullptr || !protocol->transport()->isNetwork())
        throw Exception(kResultInvalidCommand, "plain transfer does not supported by underlying IO layer");
    const auto lock = protocol->lock();
    throwIfFailed(on ? printer_->plainTransferModeOn() : printer_->plainTransferModeOff());
    protocol->setPlainTransfer(on);
}

DeviceProperties& ZelmorFiscalPrinter::getDeviceProperties() { return properties_; }

std::string ZelmorFiscalPrinter::getErrorDescription(std::int32_t code) {
    if (code < kFirstRegisterCode || code > kLastRegisterCode) return localErrorText(code);
    if (properties_.hasState(DeviceProperties::kModelParameters) && !properties_.hasErrorDescriptionCommand())
        return localErrorText(code);
    try {
        const auto lock = printer_->getProtocol()->lock();
        if (const auto cached = errorTexts_.find(code); cached != errorTexts_.end()) return cached->second;
        reconnectIfDown();
        const auto answer = printer_->getErrorDescription(static_cast<std::uint8_t>(code));
        if (answer.result != 0) return localErrorText(code);
        return errorTexts_.emplace(code, ventrix::cp1251ToUtf8(answer.description)).first->second;
    } catch (const std::exception&) {
        return localErrorText(code);
    }
}

void ZelmorFiscalPrinter::applyPassword() {
    setUserKind(getSysAdminPassword() == getPassword() ? kSysAdmin : kOperator);
    printer_->setPassword(getCurrentPassword());
}

std::unique_ptr<ZelmorFiscalPrinter> createFiscalPrinter(const std::string& uri) {
    constexpr const char* kUnusable = "can't parse url";
    if (!isConnectUriValid(uri)) throw Exception(kResultInvalidCommand, kUnusable);
    std::unique_ptr<ventrix::IoLayer> transport;
    try {
        transport = createIoLayerFromURI(uri);
    } catch (const std::logic_error&) {
        // A "tcpfd" address that is no socket number or names no stream socket: as unusable
        // as a text that is no URI.
        throw Exception(kResultInvalidCommand, kUnusable);
    }
    auto protocol = getProtocolFromString(uri, std::move(transport));
    return std::make_unique<ZelmorFiscalPrinter>(std::make_unique<NativeFiscalPrinter>(std::move(protocol)));
}

}  // namespace orvanta
