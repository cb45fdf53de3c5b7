/*
 * Reports an exchange to its protocol object when the scope ends, and keeps running counts with a
 * mean time updated sample by sample.
 */
#include "device/protocol/command_scope.hpp"

#include <cmath>

#include "device/protocol/base_response.hpp"
#include "device/protocol/printer_protocol.hpp"

namespace orvanta {

// A positive result is still an answer: its time enters the mean, yet it counts as failed.
void CommandStatistics::count(std::int32_t result, std::int64_t elapsedMs) {
    last = elapsedMs;
    ++total;
    if (result >= 0) addSample(elapsedMs);
    if (result == 0) {
        ++succeeded;
    } else {
        ++failed;
    }
}

void CommandStatistics::addSample(std::int64_t elapsedMs) {
    ++samples;
    // `samples` is raised first, so the divisor is never zero: a mean of 10 over one sample, then
    // 20 ms, gives 10 + 10 / 2 = 15.
    mean += (static_cast<double>(elapsedMs) - mean) / static_cast<double>(samples);
    wholeMean = static_cast<std::int64_t>(std::llround(mean));
}

CommandScope::CommandScope(const BaseCommand& command, PrinterProtocol& protocol, BaseResponse& answer,
                           std::chrono::milliseconds timeout, ByteStream& stream)
    : command_(&command), protocol_(&protocol), answer_(&answer), deadline_(timeout), stream_(&stream) {}

// The result is read only here, so the command, protocol and answer must outlive the scope.
CommandScope::~CommandScope() {
    try {
        protocol_->recordExchange(*command_, hasDecodeFailure_ ? decodeFailure_ : answer_->result,
                                  deadline_.elapsed().count());
    } catch (...) {
        // A log line that cannot be written must not turn a finished exchange into a crash.
    }
}

}  // namespace orvanta
