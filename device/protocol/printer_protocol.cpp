/*
 * Runs the part of a device connection that does not depend on the framing: link state, timeouts,
 * result codes and the exchange log. send(), a template in the header, takes the recursive mutex,
 * borrows a buffer through ExchangeStream, and has runTransfer call the subclass's transfer before
 * it decodes the answer from that buffer. connected_ is an atomic copy of the transport's state,
 * refreshed around connecting and after failures. connect() has to succeed first, since send()
 * gives -1 without calling transfer while that flag is false.
 */
#include "device/protocol/printer_protocol.hpp"

#include <iterator>

#include <fmt/compile.h>
#include <spdlog/logger.h>

#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

bool exchangeLinesOn() { return (ventrix::logFlagsAtLoad & ventrix::log_flag::exchangeLines) != 0; }
bool statisticsOn() { return (ventrix::logFlagsAtLoad & ventrix::log_flag::commandStatistics) != 0; }

// A debug line whose form is parsed when this is compiled, not at every exchange; nothing is
// formatted for a line that no sink writes.
template <class Form, class... Args>
void logDebug(spdlog::logger& logger, const Form& form, const Args&... args) {
    if (!ventrix::lineWritten(logger, spdlog::level::debug)) return;
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), form, args...);
    // Passed on as finished text, so braces inside the line are not parsed as a format a second
    // time.
    logger.log(spdlog::level::debug, spdlog::string_view_t(line.data(), line.size()));
}

}  // namespace

PrinterProtocol::PrinterProtocol(std::unique_ptr<ventrix::IoLayer> transport,
                                 std::shared_ptr<spdlog::logger> logger, std::uint32_t bufferSize,
                                 std::uint32_t protocolKind)
    : transport_(std::move(transport)),
      bufferSize_(bufferSize),
      logger_(std::move(logger)),
      commandTimeouts_(getCommandsTimeoutsFromENV()),
      exchangeStream_(0) {
    context_.protocol = protocolKind;
    logger_->set_level(exchangeLinesOn() ? spdlog::level::debug : spdlog::level::info);
}

// Does not close the link: a subclass's close() can no longer be reached from here, which is why
// ProtocolV1 calls disconnect() in its own destructor.
PrinterProtocol::~PrinterProtocol() = default;

bool PrinterProtocol::connect() {
    Lock guard(mutex_);
    // The flag may be stale if the transport closed by itself; refreshing it first lets such a
    // link be opened again.
    updateConnectionState();
    if (isConnected()) return true;
    logger_->info("timeout: {}", timeout_.count());
    for (const auto& [code, ms] : commandTimeouts_)
        logger_->info("command {:02X} specific timeout: {}ms", code, ms.count());
    const bool opened = open();
    // Stored before onConnected() runs, because ProtocolV1 sends a command from there and send()
    // refuses while the flag is false.
    connected_.store(opened, std::memory_order_release);
    if (opened) {
        logger_->info("connect() {}", opened);
        onConnected();
    } else {
        logger_->warn("connect() {}", opened);
    }
    return opened;
}

void PrinterProtocol::disconnect() {
    Lock guard(mutex_);
    updateConnectionState();
    if (!isConnected()) return;
    logger_->info("disconnect()");
    close();
    connected_.store(false, std::memory_order_release);
}

// Also called with the mutex already held, which the recursive mutex allows. The release store
// pairs with the acquire load in isConnected(), which takes no lock.
void PrinterProtocol::updateConnectionState() {
    Lock guard(mutex_);
    connected_.store(transport_ && transport_->isOpen(), std::memory_order_release);
}

void PrinterProtocol::onConnected() {}

void PrinterProtocol::close() {
    if (transport_) transport_->close();
}

void PrinterProtocol::setTimeout(std::chrono::milliseconds value) {
    Lock guard(mutex_);
    if (value == timeout_) return;
    logger_->info("setTimeout({}ms)", value.count());
    timeout_ = value;
}

// With a protocol timeout of 15000 ms and an entry of 30000 ms for one code, that code gets 30000
// and a code without an entry 15000.
std::chrono::milliseconds PrinterProtocol::getCommandTimeout(std::uint16_t code) const {
    const auto it = commandTimeouts_.find(code);
    return it == commandTimeouts_.end() ? timeout_ : it->second;
}

BaseResponse PrinterProtocol::sendPrepared(const BaseCommand& command) {
    try {
        return send<BaseResponse>(command);
    } catch (const Exception& e) {
        updateConnectionState();
        // The record send() was filling is lost when it throws, so a new one is built with the
        // command's code.
        BaseResponse answer;
        answer.result = e.code();
        answer.command = command.code();
        return answer;
    }
}

int PrinterProtocol::runTransfer(const BaseCommand& command, CommandScope& scope, BaseResponse& answer) {
    try {
        answer.result = transfer(command, scope);
    } catch (const BadCommandResultException& e) {
        answer.result = e.code();
        updateConnectionState();
        return answer.result;
    }
    // 0 and 51 leave the connection flag alone, as a refused command says nothing about the link.
    // After -1 the flag follows the transport: an exchange that timed out on an open transport
    // stays connected. A returned 7 would become -1 below.
    if (answer.result == kResultIoError) {
        updateConnectionState();
    } else if (answer.result != 0 && answer.result != kResultInvalidCommand) {
        // A framing reports only 0, -1 and 51; anything else is a failed exchange too.
        answer.result = kResultIoError;
        updateConnectionState();
    }
    return answer.result;
}

void PrinterProtocol::refuseUnconnected(const BaseCommand& command) {
    logger_->error("command {:X} not sent: no connection", command.code());
}

void PrinterProtocol::recordExchange(const BaseCommand& command, std::int32_t result, std::int64_t elapsedMs) {
    // Leaving here skips the statistics too, so they are counted only when both flags are on.
    if (!exchangeLinesOn()) return;
    const auto language = currentLanguage();
    logDebug(*logger_, FMT_COMPILE("command {:X} ({}) return code: {} execution took {}ms"), command.code(),
             commandName(command.code(), language), result, elapsedMs);
    if (result != 0) logger_->error("{}", errorText(result, language));
    if (!statisticsOn()) return;
    statistics_.count(result, elapsedMs);
    logDebug(*logger_, FMT_COMPILE("commands total: {}, succeed: {}, failed: {}, avg. exec time: {}ms"),
             statistics_.total, statistics_.succeeded, statistics_.failed, statistics_.wholeMean);
}

void SecretMarks::mark(const std::uint8_t* data, std::size_t size) {
    if (used_ < slots_.size()) {
        slots_[used_++].emplace(data, size);
    } else {
        // The fifth and later marks go to the heap; through the pointers, a growing vector leaves
        // the marks themselves where they are.
        more_.push_back(std::make_unique<ventrix::SecretBytes>(data, size));
    }
}

// The in-use flag is a plain bool: send() holds the mutex from before this object is made until
// after it is gone.
PrinterProtocol::ExchangeStream::ExchangeStream(PrinterProtocol& protocol) : protocol_(protocol) {
    if (protocol_.exchangeStreamInUse_) {
        nested_ = std::make_unique<ByteStream>(protocol_.bufferSize_);
        stream_ = nested_.get();
    } else {
        protocol_.exchangeStreamInUse_ = true;
        stream_ = &protocol_.exchangeStream_;
        // Sized at the first exchange, not when the protocol is made: the packet framing's
        // 128 KiB would cost every protocol made (one per port a search tries) its fill.
        auto& buffer = stream_->buffer();
        if (buffer.size() < protocol_.bufferSize_) buffer.resize(protocol_.bufferSize_);
    }
}

PrinterProtocol::ExchangeStream::~ExchangeStream() {
    // A nested exchange leaves the flag set, as the shared buffer still belongs to the outer one.
    if (!nested_) protocol_.exchangeStreamInUse_ = false;
}

}  // namespace orvanta
