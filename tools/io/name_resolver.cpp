#include "tools/io/name_resolver.hpp"

#include <memory>

#include <boost/asio/post.hpp>

#include "tools/io/io_clock.hpp"

namespace ventrix {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

NameResolver::NameResolver() = default;

NameResolver::~NameResolver() = default;

NameResolver::Endpoints NameResolver::resolve(const std::string& host, std::uint16_t port,
                                              std::chrono::nanoseconds within, error_code& error) {
    // The answer may come after the wait has ended, while a later lookup waits: it lands in
    // the outcome of its own lookup, which lives as long as the lookup.
    struct Outcome {
        bool done = false;
        error_code error;
        Endpoints endpoints;
    };
    auto outcome = std::make_shared<Outcome>();
    const auto deadline = deadlineAfter(std::chrono::steady_clock::now(), within);
    startLookup(context_, host, std::to_string(port), [outcome](const error_code& e, Endpoints endpoints) {
        outcome->done = true;
        outcome->error = e;
        outcome->endpoints = std::move(endpoints);
    });
    context_.restart();
    while (!outcome->done && !interrupted_ && context_.run_one_until(deadline) > 0) {
    }
    if (!outcome->done) {
        cancelLookup();
        error = interrupted_ ? asio::error::operation_aborted : asio::error::timed_out;
        return {};
    }
    error = outcome->error;
    return std::move(outcome->endpoints);
}

void NameResolver::interrupt() {
    interrupted_ = true;
    // Wakes the wait, which then sees the flag; posting is safe from any thread.
    asio::post(context_, [] {});
}

void NameResolver::startLookup(asio::io_context& context, const std::string& host, const std::string& service,
                               Completion done) {
    if (!resolver_) resolver_.emplace(context);
    resolver_->async_resolve(host, service, [done = std::move(done)](const error_code& e, tcp::resolver::results_type found) {
        Endpoints endpoints;
        for (const auto& entry : found) endpoints.push_back(entry.endpoint());
        done(e, std::move(endpoints));
    });
}

void NameResolver::cancelLookup() {
    if (resolver_) resolver_->cancel();
}

}  // namespace ventrix
