#include "device/services/ofd/fdo_sender_service.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "device/protocol/exceptions.hpp"
#include "device/services/ofd/ofd_answer.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The shortest pause between two rounds of the worker: a period of 0 would otherwise take the
// protocol lock again at once, and callers on other threads would hardly ever get it.
constexpr milliseconds kShortestPause{100};
// Longer periods wait this long: the deadline of a wait must stay within the clock's range.
constexpr std::chrono::hours kLongestPause{24 * 365 * 100};

// Where the register keeps its OFD settings: row 1 of the table the model names.
constexpr std::uint16_t kOfdRow = 1;
constexpr std::uint8_t kHostField = 1;
constexpr std::uint8_t kPortField = 2;
constexpr std::uint8_t kTimeoutField = 3;
constexpr std::int64_t kFallbackTimeout = 30000;
// Registers of kind 1 keep the exchange timeout in seconds, the others in milliseconds.
constexpr std::uint8_t kTimeoutInSecondsKind = 1;
// What a round may take besides its exchange with the operator: the storage steps, each command
// bounded by the protocol's own timeouts. A round still holding the gate after its timeout and
// this much more is stuck, and a round waiting for it gives up.
constexpr std::chrono::minutes kStorageStepsAllowance{2};

milliseconds timeLeft(Clock::time_point deadline) {
    return std::max(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()), milliseconds::zero());
}

Clock::duration roundLimit(const OfdConfig& config) {
    const milliseconds exchange = std::clamp(milliseconds(config.timeout), milliseconds::zero(),
                                             std::chrono::duration_cast<milliseconds>(kLongestPause));
    return exchange + kStorageStepsAllowance;
}

}  // namespace

// While it lives, a stop interrupts the connection to the operator. It is not taken when the
// sender is stopping already: the round then ends before connecting.
class FDOSenderService::ConnectionInFlight {
public:
    ConnectionInFlight(FDOSenderService& sender, ventrix::IoLayer& connection) : sender_(sender) {
        const std::lock_guard lock(sender_.mutex_);
        if (sender_.stopping_) return;
        sender_.connection_ = &connection;
        taken_ = true;
    }
    ~ConnectionInFlight() {
        if (!taken_) return;
        const std::lock_guard lock(sender_.mutex_);
        sender_.connection_ = nullptr;
    }
    ConnectionInFlight(const ConnectionInFlight&) = delete;
    ConnectionInFlight& operator=(const ConnectionInFlight&) = delete;
    explicit operator bool() const noexcept { return taken_; }

private:
    FDOSenderService& sender_;
    bool taken_ = false;
};

FDOSenderService::FDOSenderService(ZelmorFiscalPrinter& owner, OfdConfig config, std::int64_t pollPeriod)
    : owner_(owner),
      config_(std::move(config)),
      pollPeriod_(pollPeriod),
      logger_(ventrix::getLogger(fmt::format("FDOSenderService_{}", fmt::ptr(this)))) {
    logger_->set_level(spdlog::level::debug);
    logger_->flush_on(spdlog::level::debug);
}

FDOSenderService::~FDOSenderService() {
    std::thread worker;
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
        interruptRound();
        worker = std::move(thread_);
    }
    owner_.ofdRounds().wake();
    if (!worker.joinable()) return;
    // Destroyed by its own worker (a seam's callback, say): it cannot wait for itself.
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
    } else {
        worker.join();
    }
}

void FDOSenderService::start() {
    const std::lock_guard lock(mutex_);
    if (running_) return;
    if (!config_.valid) {
        logger_->warn("invalid config, trying to get from device");
        try {
            config_ = readConfigFromDevice();
        } catch (const std::exception& e) {
            logger_->error("unable to get OFD config: {}", e.what());
        } catch (...) {
            logger_->error("unable to get OFD config");
        }
    }
    running_ = true;
    wake_.notify_all();
    thread_ = std::thread(&FDOSenderService::run, this);
}

void FDOSenderService::stop() {
    std::thread worker;
    {
        const std::lock_guard lock(mutex_);
        if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "the OFD sender cannot stop from its own thread");
        if (!running_) return;
        running_ = false;
        interruptRound();
        worker = std::move(thread_);
    }
    owner_.ofdRounds().wake();
    if (worker.joinable()) worker.join();
    // The worker is gone: exchanges on demand after the stop run as usual.
    const std::lock_guard lock(mutex_);
    stopping_ = false;
}

void FDOSenderService::interruptRound() {
    stopping_ = true;
    if (connection_) connection_->interrupt();
    wake_.notify_all();
}

std::int32_t FDOSenderService::interruptedExchange() {
    logger_->info("exchange interrupted, the document stays for the next exchange");
    return -1;
}

void FDOSenderService::setConfig(const OfdConfig& config) {
    const std::lock_guard lock(mutex_);
    config_ = config;
}

OfdConfig FDOSenderService::getConfig() const {
    const std::lock_guard lock(mutex_);
    return config_;
}

void FDOSenderService::setPollPeriod(std::int64_t seconds) {
    const std::lock_guard lock(mutex_);
    pollPeriod_ = seconds;
}

std::int64_t FDOSenderService::getPollPeriod() const {
    const std::lock_guard lock(mutex_);
    return pollPeriod_;
}

void FDOSenderService::setTransportMaker(TransportMaker maker) {
    const std::lock_guard lock(mutex_);
    makeTransport_ = std::move(maker);
}

bool FDOSenderService::waitPollPeriod() {
    std::unique_lock lock(mutex_);
    const auto pause = pollPeriod_ > 0 ? std::chrono::duration_cast<Clock::duration>(
                                             std::min<std::chrono::seconds>(std::chrono::seconds(pollPeriod_), kLongestPause))
                                       : std::chrono::duration_cast<Clock::duration>(kShortestPause);
    wake_.wait_until(lock, Clock::now() + pause, [this] { return !running_.load(); });
    return !running_;
}

void FDOSenderService::run() noexcept {
    // No exception leaves the worker: a step that fails in a way nobody foresaw is logged and
    // tried again after the period.
    for (;;) {
        try {
            if (!running_ || !runRound()) return;
        } catch (const std::exception& e) {
            logger_->error("OFD sender failed: {}", e.what());
            if (waitPollPeriod()) return;
        } catch (...) {
            logger_->error("OFD sender failed: unknown error");
            if (waitPollPeriod()) return;
        }
    }
}

bool FDOSenderService::runRound() {
    try {
        if (!owner_.getDeviceProperties().hasEoDSupport()) {
            logger_->error("EoD not supported by device");
            // `running_` stays set: a later start does nothing until the sender is stopped.
            return false;
        }
    } catch (const Exception& e) {
        logger_->error("Unable to check if EoD supported: {}", e.what());
        // The check is tried again after the period, never skipped.
        return !waitPollPeriod();
    }
    if (!getConfig().valid) {
        try {
            const OfdConfig fromDevice = readConfigFromDevice();
            setConfig(fromDevice);
        } catch (const Exception& e) {
            logger_->error("unable to get OFD config: {}", e.what());
            return !waitPollPeriod();
        }
    }
    const OfdConfig config = getConfig();
    logger_->info("OFD address: {}:{}", config.host, config.port);
    while (running_) {
        try {
            exchange();
        } catch (const std::exception& e) {
            logger_->error("unable to exchange: {}", e.what());
        } catch (...) {
            logger_->error("unable to exchange: unknown error");
        }
        if (waitPollPeriod()) {
            logger_->info("stopping");
            return false;
        }
    }
    return false;
}

OfdConfig FDOSenderService::readConfigFromDevice() {
    auto& properties = owner_.getDeviceProperties();
    const std::uint8_t table = properties.getOfdTableNmb();
    DeviceTables& tables = *owner_.tables();
    auto timeout = static_cast<std::int64_t>(tables.readUnsigned(table, kOfdRow, kTimeoutField, kSysAdmin));
    if (properties.getModelKind() == kTimeoutInSecondsKind) timeout *= 1000;
    if (timeout == 0) {
        logger_->warn("OFD exchange timeout 0, set to {}ms", kFallbackTimeout);
        timeout = kFallbackTimeout;
    }
    logger_->info("OFD exchange timeout is {}ms", timeout);
    const std::uint32_t password = owner_.getSysAdminPassword();
    const auto port = static_cast<std::uint16_t>(tables.readUnsigned(table, kOfdRow, kPortField, kSysAdmin));
    std::string host = tables.readString(table, kOfdRow, kHostField, kSysAdmin);
    return OfdConfig(std::move(host), port, timeout, true, password);
}

std::int32_t FDOSenderService::exchange() {
    OfdConfig config;
    TransportMaker maker;
    {
        const std::lock_guard lock(mutex_);
        config = config_;
        maker = makeTransport_;
    }
    const auto& host = config.host;
    const auto uri = ofdUri(config);
    if (!uri) {
        logger_->warn("OFD server \"{}\" is no host name or address", host);
        return -1;
    }
    auto transport = maker ? maker(*uri) : ventrix::IoLayer::createFromURI(*uri);
    if (!transport) {
        logger_->warn("no transport for {}", *uri);
        return -1;
    }
    transport->setTimeout(milliseconds(config.timeout));

    // From reading the message to writing the answer back, no other round of the device object:
    // each would send the same message, and the second answer would credit the next document.
    const auto turn = owner_.ofdRounds().enter(roundLimit(config), [this] { return stopping_.load(); });
    if (!turn) {
        if (turn.refusal() == OfdRoundGate::Refusal::Abandoned) return interruptedExchange();
        logger_->warn("another OFD exchange is still under way past its time");
        return -1;
    }
    const auto message = readFsBuffer(config.servicePassword);
    if (!message) return stopping_ ? interruptedExchange() : -1;
    if (message->empty()) {
        logger_->debug("no data to send");
        return 0;
    }
    const ConnectionInFlight inFlight(*this, *transport);
    if (!inFlight) return interruptedExchange();

    // One deadline for the whole exchange: each step gets only the time left of it.
    const auto deadline = Clock::now() + milliseconds(std::max<std::int64_t>(config.timeout, 0));
    transport->setTimeout(timeLeft(deadline));
    if (!transport->open()) {
        if (stopping_) return interruptedExchange();
        logger_->warn("connection to {}:{} failed", host, config.port);
        return -1;
    }
    logger_->debug("connection to {}:{} opened ", host, config.port);

    std::size_t sent = 0;
    while (transport->isOpen() && sent < message->size()) {
        const auto left = timeLeft(deadline);
        if (left == milliseconds::zero()) break;
        transport->setTimeout(left);
        const auto written = transport->write(message->data() + sent, message->size() - sent);
        if (written < 0) break;
        sent += static_cast<std::size_t>(written);
    }
    if (sent != message->size()) {
        if (stopping_) return interruptedExchange();
        logger_->warn("send to OFD failed");
        return -1;
    }

    OfdAnswer answer;
    while (transport->isOpen() && !answer.complete() && !answer.tooLong()) {
        const auto left = timeLeft(deadline);
        if (left == milliseconds::zero()) break;
        transport->setTimeout(left);
        const auto read = transport->read(answer.room(), answer.roomSize());
        if (read < 0) break;
        answer.received(static_cast<std::size_t>(read));
    }
    // An answer that came whole is the operator's receipt of the documents: it goes into the
    // storage even when the stop came meanwhile, which costs only a few storage commands.
    if (!answer.complete() && stopping_) return interruptedExchange();
    if (answer.tooLong()) {
        logger_->warn("FDO declared an answer of {} bytes, the fiscal storage takes at most {}", answer.expectedSize(),
                      OfdAnswer::kMaxSize);
    } else if (answer.complete()) {
        if (writeToFs(answer.bytes(), config.servicePassword)) {
            logger_->debug("exchange successful");
            return 0;
        }
    } else {
        const auto expected = answer.expectedSize() != 0 ? answer.expectedSize() : OfdAnswer::kHeaderSize;
        logger_->warn("FDO sent less data, then declared in header {} < {}", answer.receivedSize(), expected);
    }
    logger_->debug("exchange failed");
    return -1;
}

std::optional<std::vector<std::uint8_t>> FDOSenderService::readFsBuffer(std::uint32_t password) {
    try {
        NativeFiscalPrinter& printer = *owner_.nativePrinter();
        const PasswordGuard guard(printer, password);
        const auto buffer = printer.getFsBufferData();
        throwIfFailed(buffer);
        std::vector<std::uint8_t> message;
        const std::size_t size = buffer.dataLength;
        const std::size_t block = buffer.blockSize;
        if (size == 0 || block == 0) return message;
        message.reserve(size);
        for (std::size_t offset = 0; offset < size; offset += block) {
            // A stop leaves the message where it is, for the next round.
            if (stopping_) return std::nullopt;
            const auto length = static_cast<std::uint8_t>(std::min(block, size - offset));
            const auto part = printer.getFsBufferBlock(static_cast<std::uint16_t>(offset), length);
            throwIfFailed(part);
            // A short block would send the operator another message than the storage's.
            if (part.data.size() != length)
                throw Exception(kResultProtocolError, fmt::format("block at {} holds {} bytes instead of {}", offset,
                                                                  part.data.size(), length));
            message.insert(message.end(), part.data.begin(), part.data.end());
        }
        return message;
    } catch (const Exception& e) {
        logger_->error("getData: {}", e.what());
        return std::nullopt;
    }
}

bool FDOSenderService::writeToFs(const std::vector<std::uint8_t>& answer, std::uint32_t password) {
    try {
        NativeFiscalPrinter& printer = *owner_.nativePrinter();
        const PasswordGuard guard(printer, password);
        const std::size_t size = answer.size();
        const auto begun = printer.startWriteFsData(static_cast<std::uint16_t>(size));
        throwIfFailed(begun);
        const std::size_t block = begun.blockSize;
        if (block == 0) throw Exception(kResultOutOfRange, "max block size can't be 0");
        for (std::size_t offset = 0; offset < size; offset += block) {
            const std::size_t length = std::min(block, size - offset);
            const std::vector<std::uint8_t> part(answer.begin() + static_cast<std::ptrdiff_t>(offset),
                                                 answer.begin() + static_cast<std::ptrdiff_t>(offset + length));
            throwIfFailed(printer.writeFsData(static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(length), part));
        }
        return true;
    } catch (const Exception& e) {
        logger_->error("putData:{}", e.what());
        return false;
    }
}

}  // namespace orvanta
