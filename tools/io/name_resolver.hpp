#pragma once
// Host names resolved within a deadline, and never waited for past it.
//
// The system resolver takes as long as it takes and cannot be interrupted. So each lookup runs
// on a thread of its own, detached, and the caller waits for its answer only until the
// deadline or an interrupt. A lookup given up goes on to its end on its own thread and its
// answer is dropped: what it writes to lives as long as the lookup, never as long as the
// resolver, so neither giving up nor destroying the resolver waits for it (nothing joins).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace ventrix {

class NameResolver {
public:
    using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
    // May run on any thread, at any time, also after the resolver is gone.
    using Completion = std::function<void(const boost::system::error_code&, Endpoints)>;

    NameResolver();
    virtual ~NameResolver();
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    // The addresses of `host` with `port`, in the resolver's order. Empty, with `error` set,
    // when the name does not resolve (the resolver's reason) or when `within` passed before
    // the resolver answered (`boost::asio::error::timed_out`).
    // Interrupted, it gives up with `boost::asio::error::operation_aborted`.
    Endpoints resolve(const std::string& host, std::uint16_t port, std::chrono::nanoseconds within,
                      boost::system::error_code& error);

    // From any thread: the lookup waited for gives up at once, and so does every later one.
    void interrupt();

protected:
    // Starts the lookup; `done` gets its answer. The system resolver on a detached thread; a
    // test puts a resolver that never answers in its place.
    virtual void startLookup(const std::string& host, const std::string& service, Completion done);

private:
    struct Waits;

    // Shared with every lookup, which may end after the resolver.
    std::shared_ptr<Waits> waits_;
};

}  // namespace ventrix
