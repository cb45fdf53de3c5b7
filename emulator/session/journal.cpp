/*
 * Collects what passes over one connection and lets other threads read it or wait for it. Each
 * record method appends under the mutex, adds to a running total, trims the oldest entries and
 * wakes the waiters. The totals are not reduced by trimming, so waits by count still work after
 * entries are gone. Readers get copies.
 */
#include "emulator/session/journal.hpp"

namespace orvanta::emulator {

namespace {
// Drops from the front, where the oldest entries are: with a limit of 20000, the 20001st entry
// pushes out the first and `dropped` grows by one. The caller must hold the mutex.
template <class Entries>
void trim(Entries& entries, std::size_t limit, std::size_t& dropped) {
    while (entries.size() > limit) {
        entries.pop_front();
        ++dropped;
    }
}
}  // namespace

void Journal::recordRaw(Direction direction, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    // The time is taken under the lock, so chunks are stored in the order they were stamped.
    std::lock_guard lock(mutex_);
    raw_.push_back({Clock::now(), direction, Bytes(data, data + size)});
    (direction == Direction::Received ? received_ : sent_) += size;
    trim(raw_, limits_.rawChunks, dropped_);
    changed_.notify_all();
}

void Journal::recordRequest(RequestRecord record) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
    ++requestCount_;
    trim(requests_, limits_.requests, dropped_);
    changed_.notify_all();
}

void Journal::recordEvent(std::string text) {
    std::lock_guard lock(mutex_);
    events_.push_back({Clock::now(), std::move(text)});
    ++eventCount_;
    trim(events_, limits_.events, dropped_);
    changed_.notify_all();
}

// Reaching the byteCount of the received direction means no received byte is still waiting to be
// dealt with.
void Journal::recordHandled(std::size_t size) {
    std::lock_guard lock(mutex_);
    handled_ += size;
    changed_.notify_all();
}

std::size_t Journal::byteCount(Direction direction) const {
    std::lock_guard lock(mutex_);
    return direction == Direction::Received ? received_ : sent_;
}

std::size_t Journal::handledBytes() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

std::size_t Journal::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void Journal::markClosed() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

std::vector<RawChunk> Journal::raw() const {
    std::lock_guard lock(mutex_);
    return {raw_.begin(), raw_.end()};
}

// Joins only the chunks still kept, so after trimming the result is shorter than byteCount.
Bytes Journal::bytes(Direction direction) const {
    std::lock_guard lock(mutex_);
    Bytes all;
    for (const auto& chunk : raw_)
        if (chunk.direction == direction) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
    return all;
}

std::vector<RequestRecord> Journal::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

std::vector<JournalEvent> Journal::events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

bool Journal::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// The predicate runs with the mutex held, so it must read the fields directly; calling a locking
// method such as closed() from it would lock the same mutex twice. A condition already met returns
// true without waiting.
template <class Pred>
bool Journal::waitFor(std::chrono::milliseconds timeout, Pred pred) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, pred);
}

bool Journal::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    return waitFor(timeout, [&] { return requestCount_ >= count; });
}

bool Journal::waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const {
    return waitFor(timeout, [&] { return eventCount_ >= count; });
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
