#pragma once
// The OFD sender: carries the messages the fiscal storage prepares for the fiscal data
// operator to the operator's server over TCP, and the operator's answers back into the
// fiscal storage, which then marks its documents delivered. It never looks inside a message.
//
// Its worker thread, the only thread of the library's own, repeats the exchange after every
// poll period until it is stopped; `exchange` runs one on the caller's thread. A whole round
// (reading the message, sending it, writing the answer back) holds the device object's round
// gate, so the rounds of all its senders come one after the other. Each fiscal-storage step
// holds the protocol lock for all its blocks, so another thread's commands come before or
// after a whole step; the exchange with the operator runs without that lock.
//
// A stop interrupts the round in flight: the connection to the operator is shut down, a name
// lookup is abandoned (never waited for), a storage read ends at its next block, a round waiting
// for its turn gives up, and the document stays in the storage for the next round.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/services/ofd/ofd_config.hpp"

namespace spdlog {
class logger;
}

namespace ventrix {
class IoLayer;
}

namespace orvanta {

class ZelmorFiscalPrinter;

class FDOSenderService {
public:
    // Makes the transport of one exchange from its URI; the system's TCP transport unless a
    // test stands another in.
    using TransportMaker = std::function<std::unique_ptr<ventrix::IoLayer>(const std::string& uri)>;

    // Not running. `pollPeriod` in seconds.
    FDOSenderService(ZelmorFiscalPrinter& owner, OfdConfig config, std::int64_t pollPeriod);
    // Stops and joins the worker.
    ~FDOSenderService();
    FDOSenderService(const FDOSenderService&) = delete;
    FDOSenderService& operator=(const FDOSenderService&) = delete;

    // Starts the worker unless it runs (or ended by itself on a register without the exchange:
    // then only `stop` lets it start again). Settings that are not valid are read from the
    // register first; when that fails the worker starts anyway and retries every period.
    void start();
    // Stops the worker and waits for its end; a stop during a poll wait wakes it at once, one
    // during an exchange interrupts the exchange. From the worker thread itself it fails with
    // the resource-deadlock error.
    void stop();
    bool isRunning() const noexcept { return running_.load(); }

    void setConfig(const OfdConfig& config);
    OfdConfig getConfig() const;
    // Seconds between exchanges; the worker takes the new period at its next wait. A period
    // of 0 or less waits 100 ms, so the worker never holds the register from other callers.
    void setPollPeriod(std::int64_t seconds);
    std::int64_t getPollPeriod() const;

    // One exchange on the caller's thread: 0 after the operator's answer went into the fiscal
    // storage, or when the storage has nothing to send; -1 for every failure (bad host, no
    // transport, the storage not read or refusing the answer, the server not reached, the
    // message not sent or the answer incomplete, too long or late, the exchange interrupted by
    // a stop). The whole exchange keeps within the settings' timeout, counted from the
    // connection attempt, after waiting for the device object's round in progress, if any.
    std::int32_t exchange();
    // The settings the register keeps in its OFD table, as its system administrator.
    // Fails with the register's code when the table cannot be read.
    OfdConfig readConfigFromDevice();

    void setTransportMaker(TransportMaker maker);

private:
    class ConnectionInFlight;

    // Marks the sender stopping and interrupts what it does; under `mutex_`.
    void interruptRound();
    // Logs the interrupted exchange; its result.
    std::int32_t interruptedExchange();
    // The worker.
    void run() noexcept;
    // One round of the worker's loop; false when the worker is to end.
    bool runRound();
    // Waits one poll period or until stopped; true when stopped.
    bool waitPollPeriod();
    // The message the fiscal storage has for the operator (empty: none); nothing when the
    // storage could not be read or the sender stops.
    std::optional<std::vector<std::uint8_t>> readFsBuffer(std::uint32_t password);
    bool writeToFs(const std::vector<std::uint8_t>& answer, std::uint32_t password);

    ZelmorFiscalPrinter& owner_;
    std::atomic<bool> running_{false};
    // Set by a stop (changed under `mutex_`), until the worker is joined: the round in flight
    // gives up.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // Guards the settings, the period, the maker, the connection in flight and every change of
    // `running_` and `stopping_`; the worker waits on `wake_` under it.
    mutable std::mutex mutex_;
    // The connection to the operator of the round in flight, for a stop to interrupt.
    ventrix::IoLayer* connection_ = nullptr;
    OfdConfig config_;
    std::int64_t pollPeriod_;
    TransportMaker makeTransport_;
    std::shared_ptr<spdlog::logger> logger_;
    std::condition_variable wake_;
};

}  // namespace orvanta
