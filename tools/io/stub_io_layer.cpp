#include "tools/io/stub_io_layer.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace ventrix {

// The logger is named after the object, so it is fetched before the base is built from it.
StubIoLayer::StubIoLayer()
    : IoLayer(getLogger(fmt::format("StubIoLayer_{}", fmt::ptr(this))),
              (logFlags() & log_flag::traceIo) == 0, (logFlags() & log_flag::traceIo) != 0) {}

StubIoLayer::~StubIoLayer() { close(); }

std::int64_t StubIoLayer::writeSome(const void*, std::size_t) { return -1; }

std::int64_t StubIoLayer::readSome(void*, std::size_t) { return -1; }

bool StubIoLayer::doOpen() {
    logger()->warn("Connection not established");
    return false;
}

void StubIoLayer::doClose() {}

}  // namespace ventrix
