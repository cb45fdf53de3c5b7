#pragma once
// The transport of a connection URI that names none: it never opens, so a device object built
// on it fails to connect with one warning line, and every transfer through it fails.
#include "tools/io/io_layer.hpp"

namespace ventrix {

class StubIoLayer final : public IoLayer {
public:
    StubIoLayer();
    ~StubIoLayer() override;

    std::int64_t writeSome(const void* data, std::size_t size) override;
    std::int64_t readSome(void* data, std::size_t size) override;
    using IoLayer::readSome;
    using IoLayer::writeSome;

protected:
    bool doOpen() override;
    void doClose() override;
};

}  // namespace ventrix
