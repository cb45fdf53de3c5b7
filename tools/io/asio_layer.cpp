/*
 * Moves bytes over a serial port or a TCP socket, running each transfer to its end on the calling
 * thread. Every read and write form goes through readRoutine or writeRoutine into transfer, which
 * starts the operation, drives the context through runToCompletion and turns the outcome into a
 * byte count or -1. The `Some` and `All` forms differ in how many bytes the operation waits for,
 * and the `All` forms judge success by the count alone.
 */
#include "tools/io/asio_layer.hpp"

#include <sys/ioctl.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <spdlog/spdlog.h>

#include "tools/io/failure_text.hpp"
#include "tools/io/io_clock.hpp"
#include "tools/log/log_flags.hpp"

namespace ventrix {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;

// The bytes received and not yet read.
std::size_t bytesWaiting(asio::ip::tcp::socket& socket, error_code& error) { return socket.available(error); }

std::size_t bytesWaiting(asio::serial_port& port, error_code& error) {
    if (!port.is_open()) {
        error = asio::error::bad_descriptor;
        return 0;
    }
    int count = 0;
    if (::ioctl(port.native_handle(), FIONREAD, &count) != 0) {
        error = error_code(errno, boost::system::system_category());
        return 0;
    }
    error = {};
    return static_cast<std::size_t>(count);
}

// The bytes that must move before an operation may end ahead of the deadline: when 3 bytes arrive
// for an 8-byte buffer, a `Some` read returns 3, while an `All` read waits for the other 5.
std::size_t atLeast(const auto& buffers, bool whole) { return whole ? asio::buffer_size(buffers) : 1; }

}  // namespace

template <class Stream>
ASIOLayer<Stream>::ASIOLayer(std::shared_ptr<spdlog::logger> logger, bool mergeTrace)
    : IoLayer(std::move(logger), mergeTrace, (logFlags() & log_flag::traceIo) != 0) {}

template <class Stream>
void ASIOLayer<Stream>::runFor(std::chrono::nanoseconds duration) {
    try {
        // An earlier run that finished its work left the context stopped, and a stopped context
        // would return at once without running the new operation.
        context_.restart();
        context_.run_until(deadlineAfter(std::chrono::steady_clock::now(), duration));
        // A context not stopped here still has work pending at the deadline. cancel() makes the
        // completion report operation_aborted and run() delivers it; should cancel() throw, run()
        // is skipped and runToCompletion has to deal with the pending completion.
        if (!context_.stopped()) {
            stream_.cancel();
            context_.run();
        }
    } catch (const boost::system::system_error& e) {
        logger()->error("{}", e.code().message());
    } catch (const std::exception& e) {
        logger()->error("{}", e.what());
    }
}

template <class Stream>
bool ASIOLayer<Stream>::runToCompletion(std::chrono::nanoseconds duration, const bool& completed) {
    runFor(duration);
    if (completed) return true;
    // Closing the stream leaves the completion nothing to do but report the abort, now.
    error_code ignored;
    stream_.close(ignored);
    try {
        context_.restart();
        context_.run();
    } catch (const std::exception& e) {
        logger()->error("{}", failureText(e));
    }
    return false;
}

template <class Stream>
template <class Start>
std::int64_t ASIOLayer<Stream>::transfer(const char* problem, std::size_t* count, Start start) {
    error_code error;
    std::size_t moved = 0;
    bool completed = false;
    // The completion writes to locals of this call by reference, so the call must not return while
    // it can still run.
    start([&](const error_code& e, std::size_t n) {
        error = e;
        moved = n;
        completed = true;
    });
    // After a failed cancellation the completion may report operation_aborted, which would pass
    // for a plain timeout below; replacing the code makes it a failure.
    if (!runToCompletion(toNanoseconds(timeout()), completed)) error = asio::error::bad_descriptor;
    if (count) *count = moved;
    // An aborted operation means the deadline passed: with 3 of 8 bytes moved the result is 3,
    // with none it is 0.
    if (error && error != asio::error::operation_aborted) {
        logger()->error("{} problem: {}", problem, error.message());
        close();
        return -1;
    }
    return static_cast<std::int64_t>(moved);
}

template <class Stream>
template <class Buffers>
std::int64_t ASIOLayer<Stream>::readRoutine(const Buffers& buffers, std::size_t* count, bool whole) {
    return transfer("read", count, [&](auto completion) {
        asio::async_read(stream_, buffers, asio::transfer_at_least(atLeast(buffers, whole)), completion);
    });
}

template <class Stream>
template <class Buffers>
std::int64_t ASIOLayer<Stream>::writeRoutine(const Buffers& buffers, std::size_t* count, bool whole) {
    return transfer("write", count, [&](auto completion) {
        asio::async_write(stream_, buffers, asio::transfer_at_least(atLeast(buffers, whole)), completion);
    });
}

template <class Stream>
std::int64_t ASIOLayer<Stream>::writeSome(const ConstBufferList& buffers) {
    return writeRoutine(buffers, nullptr, false);
}

template <class Stream>
std::int64_t ASIOLayer<Stream>::writeSome(const void* data, std::size_t size) {
    return writeRoutine(asio::buffer(data, size), nullptr, false);
}

template <class Stream>
std::int64_t ASIOLayer<Stream>::readSome(const MutableBufferList& buffers) {
    return readRoutine(buffers, nullptr, false);
}

template <class Stream>
std::int64_t ASIOLayer<Stream>::readSome(void* data, std::size_t size) {
    return readRoutine(asio::buffer(data, size), nullptr, false);
}

template <class Stream>
bool ASIOLayer<Stream>::writeAll(const ConstBufferList& buffers, std::size_t* done) {
    std::size_t count = 0;
    writeRoutine(buffers, &count, true);
    if (done) *done = count;
    // The routine's own result is not needed: for a non-empty request, a timeout or an error shows
    // as a count below the size.
    return count == asio::buffer_size(buffers);
}

template <class Stream>
bool ASIOLayer<Stream>::writeAll(const void* data, std::size_t size, std::size_t* done) {
    std::size_t count = 0;
    writeRoutine(asio::buffer(data, size), &count, true);
    if (done) *done = count;
    return count == size;
}

template <class Stream>
bool ASIOLayer<Stream>::readAll(const MutableBufferList& buffers, std::size_t* done) {
    std::size_t count = 0;
    readRoutine(buffers, &count, true);
    if (done) *done = count;
    return count == asio::buffer_size(buffers);
}

template <class Stream>
bool ASIOLayer<Stream>::readAll(void* data, std::size_t size, std::size_t* done) {
    std::size_t count = 0;
    readRoutine(asio::buffer(data, size), &count, true);
    if (done) *done = count;
    return count == size;
}

template <class Stream>
bool ASIOLayer<Stream>::doClearInput() {
    error_code error;
    const std::size_t waiting = bytesWaiting(stream_, error);
    if (error) {
        logger()->error("{}", error.message());
        return false;
    }
    if (waiting == 0) return true;
    logger()->warn("{} bytes in recv buffer, clearing now", waiting);
    std::vector<std::uint8_t> scratch(waiting);
    // readSome may end after the first byte, so its count has to match; bytes that arrived after
    // the query are not part of this read.
    if (readSome(scratch.data(), scratch.size()) == static_cast<std::int64_t>(waiting)) {
        logger()->debug("cleared ok");
        return true;
    }
    logger()->debug("unable to clear ok");
    return false;
}

template <class Stream>
bool ASIOLayer<Stream>::doHasInput() {
    error_code error;
    return bytesWaiting(stream_, error) > 0 && !error;
}

// The member bodies are visible only in this file, so each stream type needs its instantiation
// here, and a bytesWaiting overload above.
template class ASIOLayer<asio::serial_port>;
template class ASIOLayer<asio::ip::tcp::socket>;

}  // namespace ventrix
