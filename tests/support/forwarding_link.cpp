/*
 * Wraps another transport, forwards each call to it and reports the bytes that really moved to the
 * optional hooks, before the closed state of the inner transport is taken over.
 */
#include "tests/support/forwarding_link.hpp"

#include "tools/log/logger.hpp"

namespace testsupport {

ForwardingLink::ForwardingLink(std::unique_ptr<ventrix::IoLayer> inner)
    : IoLayer(ventrix::getLogger("ForwardingLink"), true, false), inner_(std::move(inner)) {}

// Closes here because a virtual call from the base destructor would no longer reach doClose of
// this class.
ForwardingLink::~ForwardingLink() { close(); }

void ForwardingLink::setTimeout(std::chrono::milliseconds value) {
    IoLayer::setTimeout(value);
    inner_->setTimeout(value);
}

std::int64_t ForwardingLink::writeSome(const void* data, std::size_t size) {
    const auto n = inner_->writeSome(data, size);
    if (n > 0 && onWrite) onWrite(data, static_cast<std::size_t>(n));
    return followClose(n);
}

std::int64_t ForwardingLink::readSome(void* data, std::size_t size) {
    const auto n = inner_->readSome(data, size);
    if (n > 0 && onRead) onRead(data, static_cast<std::size_t>(n));
    return followClose(n);
}

std::int64_t ForwardingLink::followClose(std::int64_t n) {
    if (!inner_->isOpen()) close();
    return n;
}

}  // namespace testsupport
