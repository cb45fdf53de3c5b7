/*
 * Offers a fiscal printer as one object over three helpers: a command facade that owns the
 * protocol, a table accessor for names and rates, and a background sender for OFD settings and
 * polling. Calls go straight to one of them, with checks, locking or a reconnect added where
 * needed. The helpers and the protocol refer back to this object, which is why construction and
 * destruction follow a set order. createFiscalPrinter builds the chain from a URI: transport,
 * protocol, facade, then this object.
 */
#include "device/services/zelmor_fiscal_printer.hpp"

#include <limits>
#include <stdexcept>

#include "device/protocol/protocol_options.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta {

namespace {

// The error-text command carries the code in one byte.
constexpr std::int32_t kFirstRegisterCode = 1;
constexpr std::int32_t kLastRegisterCode = 255;
constexpr std::int32_t kResultUnknownError = -8;

// Asks for the language on every call, so a changed language shows in the next text.
std::string localErrorText(std::int32_t code) { return errorText(code, currentLanguage()); }

}  // namespace

ZelmorFiscalPrinter::ZelmorFiscalPrinter() : ZelmorFiscalPrinter(std::make_unique<NativeFiscalPrinter>()) {}

// The tables and the sender receive *this before the null check in the body, so their constructors
// must not reach through printer_. When the check throws, the destructor does not run, which is
// why it can use printer_ untested.
ZelmorFiscalPrinter::ZelmorFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> printer, std::string uri)
    : printer_(std::move(printer)),
      uri_(std::move(uri)),
      tables_(std::make_unique<DeviceTables>(*this)),
      ofdSender_(std::make_unique<FDOSenderService>(
          *this, OfdConfig(kInitialOfdHost, kInitialOfdPort, kInitialOfdTimeout, false, kDefaultSysAdminPassword),
          kInitialOfdPollPeriod)) {
    if (!printer_) throw LogicException(kResultUnknownError, "device object without a command facade");
    printer_->getProtocol()->setDeviceContext(this);
}

ZelmorFiscalPrinter::~ZelmorFiscalPrinter() {
    // The sender refers to this object, so it goes first, while the other members still exist.
    ofdSender_.reset();
    if (auto& protocol = printer_->getProtocol()) {
        // Callers of nativePrinter can share the facade and keep the protocol alive past this
        // object. The back pointer is cleared under the lock so that it does not change while
        // another holder is at work.
        const auto lock = protocol->lock();
        protocol->setDeviceContext(nullptr);
    }
}

void ZelmorFiscalPrinter::reconnectIfDown() {
    // Reconnects only when the reconnect option is on; otherwise a closed connection is left
    // closed.
    if (getReconnectPort() && !printer_->getProtocol()->isConnected()) printer_->connect();
}

// Restores the connection first, so callers should fetch the facade afresh for new work instead of
// keeping an old reference.
const std::shared_ptr<NativeFiscalPrinter>& ZelmorFiscalPrinter::nativePrinter() {
    reconnectIfDown();
    return printer_;
}

void ZelmorFiscalPrinter::takeUnsettledFrom(ZelmorFiscalPrinter& previous) {
    // State moves only between objects of the same non-empty URI, and below only when both speak
    // protocol v2; in other cases nothing happens and nothing is reported.
    if (uri_.empty() || uri_ != previous.uri_) return;
    auto* ours = dynamic_cast<ProtocolV2*>(printer_->getProtocol().get());
    auto* theirs = dynamic_cast<ProtocolV2*>(previous.printer_->getProtocol().get());
    if (ours != nullptr && theirs != nullptr) ours->takeUnsettledFrom(*theirs);
}

void ZelmorFiscalPrinter::beginCall() {
    if (auto& protocol = printer_->getProtocol()) protocol->beginCall();
}

void ZelmorFiscalPrinter::startOFDSender(std::int64_t pollPeriod) {
    // The period is set before the start so that the sender begins with the new value.
    ofdSender_->setPollPeriod(pollPeriod);
    ofdSender_->start();
}

void ZelmorFiscalPrinter::stopOFDSender() { ofdSender_->stop(); }

void ZelmorFiscalPrinter::setOfdConfig(const OfdConfig& config) { ofdSender_->setConfig(config); }

OfdConfig ZelmorFiscalPrinter::getOfdConfig() const { return ofdSender_->getConfig(); }

void ZelmorFiscalPrinter::switchPlainTransfer(bool on) {
    auto* protocol = dynamic_cast<ProtocolV1*>(printer_->getProtocol().get());
    if (protocol == nullptr)
        throw Exception(kResultInvalidCommand, "switch to plain transfer only allowed for protocol v1");
    if (protocol->transport() == nullptr || !protocol->transport()->isNetwork())
        throw Exception(kResultInvalidCommand, "plain transfer does not supported by underlying IO layer");
    // Held over both the command and the flag, so no other holder of the lock sees the device and
    // the protocol in different modes.
    const auto lock = protocol->lock();
    // A refused command throws here and leaves the protocol's flag as it was.
    throwIfFailed(on ? printer_->plainTransferModeOn() : printer_->plainTransferModeOff());
    protocol->setPlainTransfer(on);
}

DeviceProperties& ZelmorFiscalPrinter::getDeviceProperties() {
    // Loading is tried again on each call until the properties are complete; after that the stored
    // ones are returned.
    if (!properties_.isComplete()) properties_.load(*this);
    return properties_;
}

// The settings the classic model keeps in tables: who the users are, payment and tax names.
namespace {
constexpr std::uint8_t kUsersTable = 2;
constexpr std::uint8_t kUserNameField = 2;
constexpr std::uint8_t kPaymentTypesTable = 5;
constexpr std::uint8_t kTaxRatesTable = 6;
constexpr std::uint8_t kTaxRateField = 1;
constexpr std::uint8_t kTaxNameField = 2;
constexpr std::uint8_t kTable8 = 8;
}  // namespace

std::uint64_t ZelmorFiscalPrinter::readTable8Value() { return tables_->readUnsigned(kTable8, 1, 1, kSysAdmin); }

std::string ZelmorFiscalPrinter::getOperatorName() {
    // The user kind serves as the row number in the users table; the last argument is kSysAdmin
    // even when the operator's row is read.
    return tables_->readString(kUsersTable, kOperator, kUserNameField, kSysAdmin);
}

void ZelmorFiscalPrinter::setOperatorName(const std::string& name) {
    tables_->writeString(kUsersTable, kOperator, kUserNameField, name, kSysAdmin);
}

std::string ZelmorFiscalPrinter::getAdminName() {
    return tables_->readString(kUsersTable, kSysAdmin, kUserNameField, kSysAdmin);
}

void ZelmorFiscalPrinter::setAdminName(const std::string& name) {
    tables_->writeString(kUsersTable, kSysAdmin, kUserNameField, name, kSysAdmin);
}

// A payment type is a row of its table with the name in field 1, read where it is written.
std::string ZelmorFiscalPrinter::getPaymentName(std::uint32_t number) {
    // Without this check the cast below would wrap: 65541 would read row 5.
    if (number > std::numeric_limits<std::uint16_t>::max()) throw OutOfRangeException("no such payment type");
    return tables_->readString(kPaymentTypesTable, static_cast<std::uint16_t>(number), 1, kSysAdmin);
}

void ZelmorFiscalPrinter::setPaymentName(std::uint8_t number, const std::string& name) {
    tables_->writeString(kPaymentTypesTable, number, 1, name, kSysAdmin);
}

std::string ZelmorFiscalPrinter::getTaxName(std::uint8_t number) {
    return tables_->readString(kTaxRatesTable, number, kTaxNameField, kSysAdmin);
}

void ZelmorFiscalPrinter::setTaxName(std::uint8_t number, const std::string& name) {
    tables_->writeString(kTaxRatesTable, number, kTaxNameField, name, kSysAdmin);
}

std::uint64_t ZelmorFiscalPrinter::getTaxRate(std::uint8_t number) {
    // Rate and name share a row, in fields 1 and 2; the rate is returned as the table's raw
    // number.
    return tables_->readUnsigned(kTaxRatesTable, number, kTaxRateField, kSysAdmin);
}

void ZelmorFiscalPrinter::setTaxRate(std::uint8_t number, std::uint16_t rate) {
    tables_->writeUnsigned(kTaxRatesTable, number, kTaxRateField, rate, kSysAdmin);
}

std::string ZelmorFiscalPrinter::getErrorDescription(std::int32_t code) {
    // Codes outside 1 to 255 do not fit the command's single byte; 256 would be sent as 0.
    if (code < kFirstRegisterCode || code > kLastRegisterCode) return localErrorText(code);
    // Reads properties_ directly, because getDeviceProperties could start a load from the device
    // just to explain an error. While the model parameters are unknown, the command is tried.
    if (properties_.hasState(DeviceProperties::kModelParameters) && !properties_.hasErrorDescriptionCommand())
        return localErrorText(code);
    try {
        const auto lock = printer_->getProtocol()->lock();
        // The cache is read and filled under the protocol lock, and a hit needs no connection.
        if (const auto cached = errorTexts_.find(code); cached != errorTexts_.end()) return cached->second;
        reconnectIfDown();
        const auto answer = printer_->getErrorDescription(static_cast<std::uint8_t>(code));
        if (answer.result != 0) return localErrorText(code);
        // Only the device's own answers are cached. Local texts are not, so a failed request is
        // repeated next time and a local text follows the current language.
        return errorTexts_.emplace(code, ventrix::cp1251ToUtf8(answer.description)).first->second;
    } catch (const std::exception&) {
        // A failed exchange falls back to the local text, so that explaining one error does not
        // raise another.
        return localErrorText(code);
    }
}

void ZelmorFiscalPrinter::applyPassword() {
    // A password equal to the administrator's selects kSysAdmin, any other kOperator. The kind is
    // set before getCurrentPassword is asked for the password handed to the facade.
    setUserKind(getSysAdminPassword() == getPassword() ? kSysAdmin : kOperator);
    printer_->setPassword(getCurrentPassword());
}

std::unique_ptr<ZelmorFiscalPrinter> createFiscalPrinter(const std::string& uri) {
    constexpr const char* kUnusable = "can't parse url";
    if (!isConnectUriValid(uri)) throw Exception(kResultInvalidCommand, kUnusable);
    std::unique_ptr<ventrix::IoLayer> transport;
    try {
        // Only logic errors are turned into the URI error; other exceptions, such as a
        // runtime_error, reach the caller unchanged.
        transport = createIoLayerFromURI(uri);
    } catch (const std::logic_error&) {
        // A "tcpfd" address that is no socket number or names no stream socket: as unusable
        // as a text that is no URI.
        throw Exception(kResultInvalidCommand, kUnusable);
    }
    auto protocol = getProtocolFromString(uri, std::move(transport));
    // The URI is kept with the object because takeUnsettledFrom compares it to recognise the same
    // device.
    return std::make_unique<ZelmorFiscalPrinter>(std::make_unique<NativeFiscalPrinter>(std::move(protocol)), uri);
}

}  // namespace orvanta
