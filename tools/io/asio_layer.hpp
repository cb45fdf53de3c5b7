#pragma once
// The transfers of the serial and TCP transports, over a stream of Boost.Asio.
//
// Each transfer starts one asynchronous operation and runs the transport's private I/O
// context on the caller's thread until the operation completes or the timeout has passed;
// at the deadline it cancels the operation and runs its completion before returning, so no
// operation outlives the call that started it and no thread of our own is needed. A deadline
// is no error (the bytes moved so far are the result); a stream error closes the transport.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/serial_port.hpp>

#include "tools/io/io_layer.hpp"

namespace ventrix {

template <class Stream>
class ASIOLayer : public IoLayer {
public:
    std::int64_t writeSome(const ConstBufferList& buffers) override;
    std::int64_t writeSome(const void* data, std::size_t size) override;
    std::int64_t readSome(const MutableBufferList& buffers) override;
    std::int64_t readSome(void* data, std::size_t size) override;
    bool writeAll(const ConstBufferList& buffers, std::size_t* done) override;
    bool writeAll(const void* data, std::size_t size, std::size_t* done) override;
    bool readAll(const MutableBufferList& buffers, std::size_t* done) override;
    bool readAll(void* data, std::size_t size, std::size_t* done) override;

protected:
    // The byte trace follows bit 0 of the log-flag word.
    ASIOLayer(std::shared_ptr<spdlog::logger> logger, bool mergeTrace);

    // Drops the bytes waiting in the receive queue with one read.
    bool doClearInput() override;
    // The receive queue is not empty.
    bool doHasInput() override;

    // Runs the context for at most `duration`; what is still pending then is cancelled and
    // its completion run before returning.
    void runFor(std::chrono::nanoseconds duration);

    // `runFor`, for an operation whose completion sets `completed`. Should the cancellation
    // fail, the stream is closed and the completion run anyway, so it never runs later
    // against buffers and frames that are gone; false then.
    bool runToCompletion(std::chrono::nanoseconds duration, const bool& completed);

    Stream& stream() { return stream_; }
    boost::asio::io_context& context() { return context_; }

private:
    template <class Buffers>
    std::int64_t readRoutine(const Buffers& buffers, std::size_t* count, bool whole);
    template <class Buffers>
    std::int64_t writeRoutine(const Buffers& buffers, std::size_t* count, bool whole);
    template <class Start>
    std::int64_t transfer(const char* problem, std::size_t* count, Start start);

    boost::asio::io_context context_;
    Stream stream_{context_};
};

extern template class ASIOLayer<boost::asio::serial_port>;
extern template class ASIOLayer<boost::asio::ip::tcp::socket>;

}  // namespace ventrix
