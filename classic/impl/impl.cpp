/*
 * Carries an operation of the classic interface from its start to its result code. runOperation
 * raises operationsRunning, calls beginMethodCall, runs the body and ends in succeed or in one of
 * three handlers; a body hands the register's answer to processResult, whose exception leads to
 * the first of them. Property writes meanwhile pass through the notificator, which calls the
 * application's callbacks and, while tracking is on, records the names in touchedNames.
 */
#include "classic/impl/impl.hpp"

#include <utility>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "classic/impl/no_error_text.hpp"
#include "classic/impl/start_banner.hpp"
#include "device/protocol/exceptions.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace {

std::shared_ptr<const classic_interface::Impl::PropertyCallback> held(classic_interface::Impl::PropertyCallback callback) {
    // An empty function becomes a null pointer, so notify has only the pointer to test before it
    // calls.
    if (!callback) return nullptr;
    return std::make_shared<const classic_interface::Impl::PropertyCallback>(std::move(callback));
}

constexpr std::int32_t kResultUnknownError = -8;

std::string resultText(std::int32_t code) { return orvanta::errorText(code, orvanta::currentLanguage()); }

}  // namespace

classic_interface::Impl::Impl(const std::string& id, classic_interface* owner)
    : owner(owner),
      logger(ventrix::getLogger("ci_" + id)),
      device(std::make_unique<orvanta::ZelmorFiscalPrinter>()) {
    writeStartBanner();
    // Every line of the instance passes its logger, the members' call trace too while its flag
    // bit is set; the shared sink decides what is kept.
    logger->set_level(ventrix::logFlags() & ventrix::log_flag::memberTrace ? spdlog::level::trace
                                                                             : spdlog::level::debug);
    logger->info("classic_interface()");
}

classic_interface::Impl::Impl(classic_interface* owner) : Impl(fmt::format("{}", static_cast<const void*>(this)), owner) {}

classic_interface::Impl::~Impl() { logger->info("~classic_interface()"); }

void classic_interface::Impl::setPropertyChangedCallback(PropertyCallback callback) {
    propertyChangedCallback = held(std::move(callback));
}

void classic_interface::Impl::setPropertyTouchedCallback(PropertyCallback callback) {
    propertyTouchedCallback = held(std::move(callback));
}

// Needs operationsRunning raised beforehand, as runOperation does: the outermost call sees 1, an
// operation started by a callback sees 2 and leaves the device's running call alone.
void classic_interface::Impl::beginMethodCall() {
    errorDescriptionRead = false;
    // The application's own call, not one that a callback of a running call made.
    if (operationsRunning == 1 && device) device->beginCall();
}

// On success this runs after succeed has taken its return value; on failure it runs before the
// handler, so the names the handler writes stay touched.
void classic_interface::Impl::endMethodCall() noexcept {
    if (useDefaultPropertyIfNotSetByUser) touchedNames.clear();
}

void classic_interface::Impl::processResult(const orvanta::BaseResponse& answer) {
    const std::int32_t code = answer.result;
    if (code == 0) {
        ResultCode.set(0);
        return;
    }
    // Only the register's own codes have a text on the register.
    if (autoReadDetailedErrorDescription && code > 0) {
        const auto text = device->nativePrinter()->getLastErrorDescription();
        // A failed read stores an empty text, so the description of an earlier failure does not
        // pass for this one.
        ErrorDescription.set(text.result == 0 ? ventrix::cp1251ToUtf8(text.description) : std::string());
        errorDescriptionRead = text.result == 0;
        // A register that lacks the command would refuse it after each failure, so the asking is
        // switched off.
        if (text.result == orvanta::kResultCommandNotSupported) autoReadDetailedErrorDescription = false;
    }
    // Throws the code of the command itself, whatever the request for the text returned.
    throw orvanta::BadCommandResultException(code);
}

void classic_interface::Impl::updateOperatorNumber(const orvanta::BaseOperatorNumberResponse& answer) {
    // Throws on a nonzero result, so OperatorNumber keeps its previous value then.
    processResult(answer);
    OperatorNumber.set(answer.operatorNumber);
}

void classic_interface::Impl::refreshConnected() {
    Connected.set(device->nativePrinter()->getProtocol()->isConnected());
}

void classic_interface::Impl::refreshConnectedAfterFailure() noexcept {
    try {
        refreshConnected();
    } catch (const std::exception& failure) {
        logger->error("connection state unknown: {}", failure.what());
        // A throwing callback cannot break noexcept here: the handlers run with operationsRunning
        // still above 0, so notify catches it.
        Connected.set(false);
    } catch (...) {
        Connected.set(false);
    }
}

int classic_interface::Impl::succeed() {
    ResultCode.set(0);
    ResultCodeDescription.set(noErrorText());
    return ResultCode.get();
}

int classic_interface::Impl::handleBadCommandResult(const orvanta::BadCommandResultException& failure, const char* name) {
    logger->debug("{}() fail", name);
    logger->error("{}", failure.what());
    // The flag keeps out a text left from an earlier call, which may still be stored.
    if (!ErrorDescription.get().empty() && errorDescriptionRead) logger->error("{}", ErrorDescription.storedValue());
    ResultCode.set(failure.code());
    ResultCodeDescription.set(failure.what());
    refreshConnectedAfterFailure();
    return ResultCode.get();
}

// The exception's own text goes to the log alone; the application gets -8 and its standard text.
int classic_interface::Impl::handleStdException(const std::exception& failure, const char* name) {
    logger->debug("{}() fail", name);
    logger->error("{}", failure.what());
    ResultCode.set(kResultUnknownError);
    ResultCodeDescription.set(resultText(kResultUnknownError));
    refreshConnectedAfterFailure();
    return ResultCode.get();
}

int classic_interface::Impl::handleUnknownException(const char* name) {
    logger->debug("{}() fail", name);
    ResultCode.set(kResultUnknownError);
    ResultCodeDescription.set(resultText(kResultUnknownError));
    // With no exception text to log, the description just stored is logged, hence after the
    // writes.
    logger->error("{}", ResultCodeDescription.get());
    refreshConnectedAfterFailure();
    return ResultCode.get();
}

void classic_interface::Impl::ClearResult() {}

void classic_interface::Impl::classic_notificator::notify(const std::shared_ptr<const PropertyCallback>& callback,
                                                          const char* name, std::size_t length) {
    if (!callback) return;
    // Outside an operation the exception goes back to the code that wrote the property.
    if (owner->operationsRunning == 0) {
        (*callback)(std::string(name, length));
        return;
    }
    try {
        (*callback)(std::string(name, length));
    } catch (const std::exception& failure) {
        owner->logger->error("callback for {} failed: {}", std::string_view(name, length), failure.what());
    } catch (...) {
        owner->logger->error("callback for {} failed", std::string_view(name, length));
    }
}

void classic_interface::Impl::classic_notificator::propertyChanged(const char* name, std::size_t length) {
    // A copy of the pointer: the callback may replace itself while it runs.
    const auto callback = owner->propertyChangedCallback;
    notify(callback, name, length);
}

void classic_interface::Impl::classic_notificator::propertyTouched(const char* name, std::size_t length) {
    const auto callback = owner->propertyTouchedCallback;
    // Comes before the recording: a callback that throws outside an operation leaves the name
    // unrecorded.
    notify(callback, name, length);
    if (!owner->useDefaultPropertyIfNotSetByUser) return;
    const std::string_view key(name, length);
    // Looks up by view first, so a string is built only for a name not yet in the set.
    if (!owner->touchedNames.contains(key)) owner->touchedNames.emplace(key);
}

bool classic_interface::Impl::classic_notificator::isPropertyTouched(const char* name, std::size_t length) {
    // With tracking off every property counts as touched, so reads give stored values.
    return !owner->useDefaultPropertyIfNotSetByUser || owner->touchedNames.contains(std::string_view(name, length));
}
