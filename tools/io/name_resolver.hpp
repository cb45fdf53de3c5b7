#pragma once
// Host names resolved within a deadline.
//
// The system resolver takes as long as it takes and cannot be interrupted. So a lookup runs
// asynchronously, on the thread the I/O library keeps for lookups, and the caller waits for
// its answer only until the deadline: a resolver that never answers ends the wait there. The
// lookups run on an I/O context of the resolver's own, so one left behind never holds up the
// transfers of a transport, which run on the transport's context; a later lookup runs beside
// it, and destroying the resolver waits for it to end (the I/O library joins its thread).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace ventrix {

class NameResolver {
public:
    using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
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
    // Starts the lookup on `context`; `done` runs on the context once the resolver answers.
    // The system resolver; a test puts a resolver that never answers in its place.
    virtual void startLookup(boost::asio::io_context& context, const std::string& host, const std::string& service,
                             Completion done);
    // Gives up the lookup under way: its answer, when it comes, goes nowhere.
    virtual void cancelLookup();

private:
    boost::asio::io_context context_;
    std::optional<boost::asio::ip::tcp::resolver> resolver_;
    std::atomic<bool> interrupted_{false};
};

}  // namespace ventrix
