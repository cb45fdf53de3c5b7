#include "tools/io/name_resolver.hpp"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "tools/io/io_clock.hpp"

namespace ventrix {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// What a waiting caller and the lookups it started share: a lookup answers here, an interrupt
// wakes the wait here.
struct NameResolver::Waits {
    std::mutex mutex;
    std::condition_variable changed;
    bool interrupted = false;
};

namespace {

// The answer of one lookup, owned by the lookup and its caller: whichever is done last frees it.
struct Answer {
    bool done = false;
    error_code error;
    NameResolver::Endpoints endpoints;
};

}  // namespace

NameResolver::NameResolver() : waits_(std::make_shared<Waits>()) {}

NameResolver::~NameResolver() = default;

NameResolver::Endpoints NameResolver::resolve(const std::string& host, std::uint16_t port,
                                              std::chrono::nanoseconds within, error_code& error) {
    const auto deadline = deadlineAfter(std::chrono::steady_clock::now(), within);
    {
        const std::lock_guard lock(waits_->mutex);
        if (waits_->interrupted) {
            error = asio::error::operation_aborted;
            return {};
        }
    }
    auto answer = std::make_shared<Answer>();
    startLookup(host, std::to_string(port), [waits = waits_, answer](const error_code& e, Endpoints endpoints) {
        const std::lock_guard lock(waits->mutex);
        answer->done = true;
        answer->error = e;
        answer->endpoints = std::move(endpoints);
        waits->changed.notify_all();
    });
    std::unique_lock lock(waits_->mutex);
    waits_->changed.wait_until(lock, deadline, [&] { return answer->done || waits_->interrupted; });
    if (!answer->done) {
        // The lookup goes on alone; its answer lands in `answer`, which it keeps alive.
        error = waits_->interrupted ? asio::error::operation_aborted : asio::error::timed_out;
        return {};
    }
    error = answer->error;
    return std::move(answer->endpoints);
}

void NameResolver::interrupt() {
    const std::lock_guard lock(waits_->mutex);
    waits_->interrupted = true;
    waits_->changed.notify_all();
}

void NameResolver::startLookup(const std::string& host, const std::string& service, Completion done) {
    try {
        std::thread([host, service, done] {
            Endpoints endpoints;
            error_code e;
            try {
                // The I/O library's blocking lookup runs the system resolver on this thread and
                // words its failures as the library does; its context serves this lookup alone.
                asio::io_context context;
                tcp::resolver resolver(context);
                const auto found = resolver.resolve(host, service, e);
                for (const auto& entry : found) endpoints.push_back(entry.endpoint());
            } catch (const std::bad_alloc&) {
                e = asio::error::no_memory;
                endpoints.clear();
            } catch (const boost::system::system_error& failure) {
                e = failure.code();
                endpoints.clear();
            }
            done(e, std::move(endpoints));
        }).detach();
    } catch (const std::system_error& e) {
        // No thread to be had: the lookup fails like one the system refused.
        done(error_code(e.code().value(), boost::system::generic_category()), {});
    }
}

}  // namespace ventrix
