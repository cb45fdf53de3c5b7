#pragma once
// A transport that passes everything to another one and shows a test or a benchmark the bytes
// that moved through it: what it wrote and what it read go to the hooks, when they are set.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "tools/io/io_layer.hpp"

namespace testsupport {

class ForwardingLink final : public ventrix::IoLayer {
public:
    using Hook = std::function<void(const void* data, std::size_t size)>;

    explicit ForwardingLink(std::unique_ptr<ventrix::IoLayer> inner);
    ~ForwardingLink() override;

    Hook onWrite;  // called with the bytes each write moved
    Hook onRead;   // called with the bytes each read brought

    void setTimeout(std::chrono::milliseconds value) override;
    bool isNetwork() const override { return inner_->isNetwork(); }
    using IoLayer::readSome;
    using IoLayer::writeSome;
    std::int64_t writeSome(const void* data, std::size_t size) override;
    std::int64_t readSome(void* data, std::size_t size) override;

protected:
    bool doOpen() override { return inner_->open(); }
    void doClose() override { inner_->close(); }
    bool doClearInput() override { return inner_->clearInput(); }
    bool doHasInput() override { return inner_->hasInput(); }

private:
    // A transport closes itself when its connection fails; so does this one then, so that the
    // protocol sees the link down and a reconnect opens it again.
    std::int64_t followClose(std::int64_t n);

    std::unique_ptr<ventrix::IoLayer> inner_;
};

}  // namespace testsupport
