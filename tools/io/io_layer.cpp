#include "tools/io/io_layer.hpp"

#include <algorithm>
#include <list>

#include <spdlog/spdlog.h>

#include "tools/io/io_clock.hpp"
#include "tools/log/secret_bytes.hpp"

namespace ventrix {
namespace {

using Clock = std::chrono::steady_clock;

std::size_t totalSize(const auto& buffers) { return boost::asio::buffer_size(buffers); }

std::vector<std::uint8_t> gathered(const ConstBufferList& buffers) {
    std::vector<std::uint8_t> block(totalSize(buffers));
    boost::asio::buffer_copy(boost::asio::buffer(block), buffers);
    return block;
}

// Marks in `block` the bytes whose sources in `buffers` are marked secret on this thread, for
// as long as the result lives: a trace of the gathered copy hides what the caller's frame hides.
std::list<SecretBytes> secretsCarriedOver(const ConstBufferList& buffers, const std::vector<std::uint8_t>& block) {
    std::list<SecretBytes> marks;
    std::size_t at = 0;
    for (const auto& buffer : buffers) {
        const auto* source = static_cast<const std::uint8_t*>(buffer.data());
        for (std::size_t i = 0; i < buffer.size();) {
            if (!isSecretByte(source + i)) {
                ++i;
                continue;
            }
            std::size_t run = 1;
            while (i + run < buffer.size() && isSecretByte(source + i + run)) ++run;
            marks.emplace_back(block.data() + at + i, run);
            i += run;
        }
        at += buffer.size();
    }
    return marks;
}

// The count of an `All` loop, handed to the caller on every way out of it.
class DoneCount {
public:
    explicit DoneCount(std::size_t* out) : out_(out) {}
    ~DoneCount() {
        if (out_) *out_ = value;
    }
    DoneCount(const DoneCount&) = delete;
    DoneCount& operator=(const DoneCount&) = delete;

    std::size_t value = 0;

private:
    std::size_t* out_;
};

// Moves `size` bytes with repeated `transfer (offset, rest)` calls until they are all moved, a
// call fails, or the transport's timeout has passed since the start. A call that moves nothing
// is no failure: only the clock ends such a loop. The time test comes first, so a request
// completed late still reports false.
template <class Transfer>
bool untilDeadline(const IoLayer& io, std::size_t size, std::size_t* done, Transfer transfer) {
    const auto start = Clock::now();
    DoneCount count(done);
    if (size == 0) return true;
    for (;;) {
        const std::size_t rest = size - count.value;
        const std::int64_t moved = transfer(count.value, rest);
        if (moved < 0) return false;
        count.value += std::min(static_cast<std::size_t>(moved), rest);
        if (Clock::now() - start > toNanoseconds(io.timeout())) return false;
        if (count.value == size) return true;
    }
}

}  // namespace

IoLayer::IoLayer(std::shared_ptr<spdlog::logger> logger, bool mergeTrace, bool traceIo)
    : logger_(std::move(logger)), trace_(mergeTrace, traceIo) {
    logger_->set_level(spdlog::level::debug);
}

IoLayer::~IoLayer() = default;

std::chrono::milliseconds IoLayer::timeout() const { return timeout_; }

void IoLayer::setTimeout(std::chrono::milliseconds value) {
    timeout_ = std::max(value, std::chrono::milliseconds::zero());
}

bool IoLayer::isOpen() const { return open_; }

bool IoLayer::hasOption(const std::string&) const { return false; }

int IoLayer::getOption(const std::string&) const { return 0; }

void IoLayer::setOption(const std::string&, int) {}

bool IoLayer::isNetwork() const { return false; }

bool IoLayer::open() {
    if (interrupted()) return false;
    if (open_) return true;
    logger_->info("IO timeout = {}ms", timeout_.count());
    const bool opened = doOpen();
    // Interrupted while the connection was being made: it is not wanted any more, and its end
    // is no failure of the link.
    if (interrupted()) {
        if (opened) doClose();
        logger_->info("open() interrupted");
        return false;
    }
    if (opened) {
        logger_->info("open() {}", opened);
    } else {
        logger_->warn("open() {}", opened);
    }
    open_ = opened;
    return opened;
}

void IoLayer::close() {
    if (!open_) return;
    logger_->info("close()");
    doClose();
    open_ = false;
}

std::int64_t IoLayer::read(void* data, std::size_t size) {
    if (interrupted()) return -1;
    if (!open_) {
        logger_->warn("read() called, but IO closed");
        return -1;
    }
    const std::int64_t result = readSome(data, size);
    trace_.record(*logger_, IoTrace::Read, result, size, data);
    return result;
}

std::int64_t IoLayer::write(const void* data, std::size_t size) {
    if (interrupted()) return -1;
    if (!open_) {
        logger_->warn("write() called, but IO closed");
        return -1;
    }
    const std::int64_t result = writeSome(data, size);
    trace_.record(*logger_, IoTrace::Write, result, size, data);
    return result;
}

void IoLayer::interrupt() {
    interrupted_ = true;
    doInterrupt();
}

void IoLayer::doInterrupt() {}

bool IoLayer::clearInput() { return doClearInput(); }

bool IoLayer::doClearInput() { return false; }

bool IoLayer::hasInput() { return open_ && doHasInput(); }

bool IoLayer::doHasInput() { return false; }

std::int64_t IoLayer::writeSome(const ConstBufferList& buffers) {
    const auto block = gathered(buffers);
    return writeSome(block.data(), block.size());
}

std::int64_t IoLayer::readSome(const MutableBufferList& buffers) {
    std::vector<std::uint8_t> block(totalSize(buffers));
    const std::int64_t result = readSome(block.data(), block.size());
    if (result > 0) boost::asio::buffer_copy(buffers, boost::asio::buffer(block.data(), static_cast<std::size_t>(result)));
    return result;
}

bool IoLayer::writeAll(const ConstBufferList& buffers, std::size_t* done) {
    const auto block = gathered(buffers);
    const auto secrets = secretsCarriedOver(buffers, block);
    return untilDeadline(*this, block.size(), done, [&](std::size_t offset, std::size_t rest) {
        return write(block.data() + offset, rest);
    });
}

bool IoLayer::writeAll(const void* data, std::size_t size, std::size_t* done) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return untilDeadline(*this, size, done, [&](std::size_t offset, std::size_t rest) {
        return writeSome(bytes + offset, rest);
    });
}

bool IoLayer::readAll(const MutableBufferList& buffers, std::size_t* done) {
    // The caller's buffers are filled only when the whole request arrived.
    std::vector<std::uint8_t> block(totalSize(buffers));
    const bool whole = untilDeadline(*this, block.size(), done, [&](std::size_t offset, std::size_t rest) {
        return readSome(block.data() + offset, rest);
    });
    if (whole) boost::asio::buffer_copy(buffers, boost::asio::buffer(block));
    return whole;
}

bool IoLayer::readAll(void* data, std::size_t size, std::size_t* done) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    return untilDeadline(*this, size, done, [&](std::size_t offset, std::size_t rest) {
        return readSome(bytes + offset, rest);
    });
}

std::string IoLayer::comPortPrefix() { return "COM"; }

}  // namespace ventrix
