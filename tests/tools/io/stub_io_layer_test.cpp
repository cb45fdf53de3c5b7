/*
 * Drives a transport on which nothing works: opens, reads, writes and clearing input all have to
 * fail without a peer. Tests that judge the log attach a LogCapture to the object's own logger
 * before they act, because lines written earlier do not reach it.
 */
#include "tools/io/stub_io_layer.hpp"

#include <gtest/gtest.h>

#include "tests/tools/io/log_capture.hpp"

namespace {

using spdlog::level::info;
using spdlog::level::warn;
using testsupport::LogCapture;
using testsupport::LogLine;
using ventrix::StubIoLayer;

TEST(StubIoLayer, EveryOpenFailsWithItsReason) {
    StubIoLayer io;
    auto capture = LogCapture::attachTo(*io.logger());
    EXPECT_FALSE(io.open());
    EXPECT_FALSE(io.open());
    EXPECT_FALSE(io.isOpen());
    const std::vector<LogLine> once{
        {info, "IO timeout = 10000ms"}, {warn, "Connection not established"}, {warn, "open() false"}};
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(capture->lines(), twice);
}

TEST(StubIoLayer, TransfersFailAtOnce) {
    StubIoLayer io;
    std::uint8_t buffer[16] = {};
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, sizeof buffer}) {
        EXPECT_EQ(io.readSome(buffer, size), -1);
        EXPECT_EQ(io.writeSome(buffer, size), -1);
    }
    // Starts at 7 so that the 0 below can only come from readAll() itself.
    std::size_t done = 7;
    EXPECT_FALSE(io.readAll(buffer, sizeof buffer, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(io.read(buffer, 1), -1);
    EXPECT_EQ(io.write(buffer, 1), -1);
    EXPECT_FALSE(io.isNetwork());
    EXPECT_FALSE(io.clearInput());
}

TEST(StubIoLayer, NamesItsLoggerAfterItselfAndWritesNoCloseLine) {
    // Made outside the block, so that it outlives the transport and can still be read after the
    // destructor has run.
    auto capture = std::make_shared<LogCapture>();
    {
        StubIoLayer io;
        io.logger()->sinks().push_back(capture);
        EXPECT_NE(io.logger()->name().find(fmt::format("StubIoLayer_{}", fmt::ptr(&io))), std::string::npos);
    }
    EXPECT_TRUE(capture->lines().empty());
}

}  // namespace
