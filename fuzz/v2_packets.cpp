// Feeds arbitrary received bytes to the packet framing's reader and to its unstuffing. The first
// byte picks the sequence number the reader expects (0xFF: any); the rest arrives through a
// transport in chunks whose sizes come from the bytes themselves, so packets split at every
// possible place. When the input is used up the transport reports a failure, so no read waits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/protocol/protocol_v2.hpp"
#include "tools/log/logger.hpp"

namespace {

class InputIo final : public ventrix::IoLayer {
public:
    InputIo() : IoLayer(ventrix::getLogger("fuzz::InputIo"), false, false) {}
    ~InputIo() override { close(); }

    void feed(const std::uint8_t* data, std::size_t size) {
        data_ = data;
        size_ = size;
        position_ = 0;
    }

    std::int64_t readSome(void* into, std::size_t size) override {
        if (position_ >= size_) return -1;
        std::size_t chunk = 1 + data_[position_] % 64;
        ++position_;
        chunk = std::min({chunk, size, size_ - position_});
        std::copy_n(data_ + position_, chunk, static_cast<std::uint8_t*>(into));
        position_ += chunk;
        return static_cast<std::int64_t>(chunk);
    }
    std::int64_t writeSome(const void*, std::size_t size) override { return static_cast<std::int64_t>(size); }
    using IoLayer::readSome;
    using IoLayer::writeSome;

protected:
    bool doOpen() override { return true; }
    void doClose() override {}

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
};

struct Reader {
    InputIo* io;
    orvanta::ProtocolV2 protocol;
    orvanta::ByteStream stream{orvanta::ProtocolV2::bufferSizeV2};

    explicit Reader(std::unique_ptr<InputIo> transport) : io(transport.get()), protocol(std::move(transport)) {
        io->open();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Before the first logger: the log goes nowhere.
    setenv("ORVANTA_LOG_PATH", "/dev/null", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A fresh reader per input: nothing of one input (a packet begun behind another) can
    // reach the next, so every crash replays from its input alone.
    Reader reader(std::make_unique<InputIo>());

    std::vector<std::uint8_t> copy(data + 1, data + size);
    const auto length = orvanta::ProtocolV2::unstuff(copy);
    if (length > static_cast<std::int64_t>(copy.size())) std::abort();

    reader.io->feed(data + 1, size - 1);
    const orvanta::BaseCommand bare(0);
    orvanta::BaseResponse answer;
    orvanta::CommandScope scope(bare, reader.protocol, answer, std::chrono::milliseconds(1000), reader.stream);
    const std::int64_t expected = data[0] == 0xFF ? -1 : data[0];
    if (reader.protocol.readPacket(expected, scope) == 0) {
        // An accepted packet leaves exactly its data between position and end.
        auto& stream = scope.stream();
        if (stream.position() != 5 || stream.size() < 5 || stream.size() > stream.buffer().size()) std::abort();
        std::vector<std::uint8_t> body(stream.size() - stream.position());
        stream.read(body);
    }
    return 0;
}
