#include "emulator/session/journal.hpp"

namespace orvanta::emulator {

void Journal::recordRaw(Direction direction, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::lock_guard lock(mutex_);
    raw_.push_back({Clock::now(), direction, Bytes(data, data + size)});
    changed_.notify_all();
}

void Journal::recordRequest(RequestRecord record) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
    changed_.notify_all();
}

void Journal::recordEvent(std::string text) {
    std::lock_guard lock(mutex_);
    events_.push_back({Clock::now(), std::move(text)});
    changed_.notify_all();
}

void Journal::markClosed() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

std::vector<RawChunk> Journal::raw() const {
    std::lock_guard lock(mutex_);
    return raw_;
}

Bytes Journal::bytes(Direction direction) const {
    std::lock_guard lock(mutex_);
    Bytes all;
    for (const auto& chunk : raw_)
        if (chunk.direction == direction) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
    return all;
}

std::vector<RequestRecord> Journal::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<JournalEvent> Journal::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

bool Journal::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

template <class Pred>
bool Journal::waitFor(std::chrono::milliseconds timeout, Pred pred) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, pred);
}

bool Journal::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    return waitFor(timeout, [&] { return requests_.size() >= count; });
}

bool Journal::waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const {
    return waitFor(timeout, [&] { return events_.size() >= count; });
}

bool Journal::waitClosed(std::chrono::milliseconds timeout) const {
    return waitFor(timeout, [&] { return closed_; });
}

std::string_view dispositionName(Disposition d) {
    switch (d) {
        case Disposition::Executed: return "executed";
        case Disposition::Forced: return "forced";
        case Disposition::FromCache: return "cache";
        case Disposition::Ignored: return "ignored";
    }
    return "?";
}

}  // namespace orvanta::emulator
