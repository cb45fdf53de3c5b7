// The transport base: open and close, the byte trace and the deadline loops, over a scripted
// transport (the base is what is under test here, not a device).
#include "tools/io/io_layer.hpp"

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "tests/tools/io/log_capture.hpp"
#include "tools/log/secret_bytes.hpp"

namespace {

using namespace std::chrono_literals;
using spdlog::level::debug;
using spdlog::level::info;
using spdlog::level::warn;
using testsupport::LogCapture;
using testsupport::LogLine;
using ventrix::IoLayer;
using Bytes = std::vector<std::uint8_t>;

// One scripted answer of readSome or writeSome: bytes moved (read: the bytes that arrive) or -1.
struct Step {
    // A positive read result needs at least that many entries in bytes and as much room in the
    // caller's buffer, because readSome copies by this count.
    std::int64_t result;
    Bytes bytes;
};

// Replays queued results through the virtual hooks, so the base's own open, trace and deadline
// logic runs without a device. With an empty queue a read yields 0 and a write takes the whole
// block. The counters tell whether the base reached the transport at all.
class ScriptedIo : public IoLayer {
public:
    ScriptedIo(std::shared_ptr<LogCapture> capture, bool mergeTrace, bool traceIo)
        : IoLayer(LogCapture::loggerWith(std::move(capture)), mergeTrace, traceIo) {}

    std::int64_t readSome(void* data, std::size_t size) override {
        ++readCalls;
        if (reads.empty()) return 0;  // nothing arrives
        // Copied out before the pop, which destroys the queued element.
        Step step = reads.front();
        reads.pop_front();
        if (step.result > 0) std::copy_n(step.bytes.begin(), step.result, static_cast<std::uint8_t*>(data));
        return step.result;
    }
    std::int64_t writeSome(const void* data, std::size_t size) override {
        ++writeCalls;
        // A scripted value below size plays a short write, and -1 a failure.
        std::int64_t result = static_cast<std::int64_t>(size);
        if (!writes.empty()) {
            result = writes.front();
            writes.pop_front();
        }
        // Records just the accepted part, so a short write followed by its remainder leaves the
        // stream in written once and in order.
        if (result > 0) written.insert(written.end(), static_cast<const std::uint8_t*>(data),
                                       static_cast<const std::uint8_t*>(data) + result);
        return result;
    }
    using IoLayer::readSome;
    using IoLayer::writeSome;

    std::deque<Step> reads;
    std::deque<std::int64_t> writes;
    Bytes written;
    int readCalls = 0;
    int writeCalls = 0;
    int closeCalls = 0;
    // Set to false before open() to play a device that cannot be opened.
    bool opens = true;

protected:
    bool doOpen() override { return opens; }
    void doClose() override { ++closeCalls; }
};

struct Fixture : ::testing::Test {
    std::shared_ptr<LogCapture> capture = std::make_shared<LogCapture>();

    // Clears the capture after opening, so the timeout and open() lines do not show up in the
    // traces the tests compare.
    std::unique_ptr<ScriptedIo> openIo(bool merge, bool trace = true) {
        auto io = std::make_unique<ScriptedIo>(capture, merge, trace);
        io->open();
        capture->clear();
        return io;
    }
};

using IoLayerBase = Fixture;
using ByteTrace = Fixture;
using TransferLoops = Fixture;

TEST_F(IoLayerBase, StartsClosedWithTheDefaultsOfEveryTransport) {
    ScriptedIo io(capture, true, true);
    EXPECT_EQ(io.timeout(), 10000ms);
    EXPECT_FALSE(io.isOpen());
    EXPECT_FALSE(io.isNetwork());
    EXPECT_FALSE(io.hasOption("baudrate"));
    EXPECT_EQ(io.getOption("baudrate"), 0);
    // The base has no options of its own: the value is not kept, and the next query still gives 0.
    io.setOption("baudrate", 9600);
    EXPECT_EQ(io.getOption("baudrate"), 0);
    EXPECT_FALSE(io.clearInput());
    EXPECT_EQ(io.logger()->level(), debug);
    EXPECT_EQ(IoLayer::comPortPrefix(), "COM");
}

TEST_F(IoLayerBase, NegativeTimeoutIsStoredAsZero) {
    ScriptedIo io(capture, true, true);
    io.setTimeout(-5ms);
    EXPECT_EQ(io.timeout(), 0ms);
    io.setTimeout(250ms);
    EXPECT_EQ(io.timeout(), 250ms);
}

TEST_F(IoLayerBase, OpenAndCloseLogOnlyWhenTheStateChanges) {
    ScriptedIo io(capture, true, true);
    io.setTimeout(1500ms);
    EXPECT_TRUE(io.open());
    // Opening an open transport reports true without logging again, and the second close() below
    // does not reach doClose, so closeCalls stays at 1. The timeout line comes from open(), not
    // from setTimeout().
    EXPECT_TRUE(io.open());
    EXPECT_TRUE(io.isOpen());
    io.close();
    io.close();
    EXPECT_FALSE(io.isOpen());
    EXPECT_EQ(io.closeCalls, 1);
    EXPECT_EQ(capture->lines(),
              (std::vector<LogLine>{{info, "IO timeout = 1500ms"}, {info, "open() true"}, {info, "close()"}}));
}

TEST_F(IoLayerBase, FailedOpenWarnsAndStaysClosed) {
    ScriptedIo io(capture, true, true);
    io.opens = false;
    EXPECT_FALSE(io.open());
    EXPECT_FALSE(io.isOpen());
    // After a failed open there is nothing to release, so close() neither logs nor calls doClose.
    io.close();
    EXPECT_EQ(io.closeCalls, 0);
    EXPECT_EQ(capture->lines(), (std::vector<LogLine>{{info, "IO timeout = 10000ms"}, {warn, "open() false"}}));
}

TEST_F(IoLayerBase, TransfersOnAClosedTransportAreRefusedWithoutTouchingIt) {
    ScriptedIo io(capture, false, true);
    std::uint8_t byte = 0x05;
    // The base checks its state before it calls a hook, so the result is -1 with a warning and
    // both counters stay at 0.
    EXPECT_EQ(io.read(&byte, 1), -1);
    EXPECT_EQ(io.write(&byte, 1), -1);
    EXPECT_EQ(io.readCalls + io.writeCalls, 0);
    EXPECT_EQ(capture->lines(), (std::vector<LogLine>{{warn, "read() called, but IO closed"},
                                                      {warn, "write() called, but IO closed"}}));
}

TEST_F(ByteTrace, WithoutMergeEveryTransferIsOneLine) {
    auto io = openIo(false);
    io->reads = {{3, {0x06, 0x15, 0x0A}}, {0, {}}};
    // A failed transfer shows FAIL in place of bytes, and a read that brings nothing still gets
    // its line, an arrow with nothing behind it.
    io->writes = {-1};
    Bytes buffer(8);
    EXPECT_EQ(io->read(buffer.data(), 8), 3);
    EXPECT_EQ(io->write(buffer.data(), 2), -1);
    EXPECT_EQ(io->read(buffer.data(), 8), 0);
    EXPECT_EQ(capture->lines(), (std::vector<LogLine>{{debug, "<- 06 15 0A"}, {debug, "-> FAIL"}, {debug, "<- "}}));
}

TEST_F(ByteTrace, MergeLogsWholeTransfersAtOnceAndShortOnesAtTheTurn) {
    auto io = openIo(true);
    io->reads = {{2, {0x01, 0x02}}, {3, {0x03, 0x04, 0x05}}};
    Bytes buffer(5);
    // This read gets 2 of the 5 bytes asked for, so its trace is held back. The next one gets all
    // 3 and is logged at once, ahead of the older bytes. The write then changes the direction,
    // which flushes 01 02 before the write's own line.
    io->read(buffer.data(), 5);
    io->read(buffer.data(), 3);
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"<- 03 04 05"}));

    const Bytes frame{0x02, 0x05};
    io->write(frame.data(), frame.size());
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"<- 03 04 05", "<- 01 02", "-> 02 05"}));
}

TEST_F(ByteTrace, MergedChunksAreJoinedWithoutSeparator) {
    auto io = openIo(true);
    // Three short reads leave the chunks 01 02, 03 and FAIL pending. Spaces separate the bytes
    // inside a chunk but not the chunks, hence 01 0203FAIL at the turn.
    io->reads = {{2, {0x01, 0x02}}, {1, {0x03}}, {-1, {}}};
    io->writes = {1};
    Bytes buffer(4);
    io->read(buffer.data(), 4);
    io->read(buffer.data(), 4);
    io->read(buffer.data(), 4);
    EXPECT_TRUE(capture->lines().empty());
    io->write(buffer.data(), 3);  // short: kept until the next read
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"<- 01 0203FAIL"}));
    // Turning back to reading flushes the one byte the write got through. It is 03 because the
    // second read had overwritten buffer[0].
    io->read(buffer.data(), 4);
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"<- 01 0203FAIL", "-> 03"}));
}

TEST_F(ByteTrace, SecretBytesShowAsStars) {
    auto io = openIo(false);
    const Bytes frame{0x02, 0x05, 0x13, 0x1E, 0x00, 0x00, 0x00, 0x08};
    {
        // Marks bytes 3 to 6 of the frame for as long as password lives. The mark changes the
        // trace alone: the transport still receives the real values, as the check of written
        // shows.
        ventrix::SecretBytes password(frame.data() + 3, 4);
        io->write(frame.data(), frame.size());
    }
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"-> 02 05 13 ** ** ** ** 08"}));
    EXPECT_EQ(io->written, frame);
}

TEST_F(ByteTrace, SecretBytesStayHiddenWhilePending) {
    auto io = openIo(true);
    // Four of five bytes are accepted, so the trace stays pending until the read below, when the
    // mark is already gone. The stars must therefore be put in when the chunk is recorded, not
    // when it is flushed.
    io->writes = {4};
    const Bytes frame{0x13, 0x1E, 0x00, 0x00, 0x00};
    {
        ventrix::SecretBytes password(frame.data() + 1, 4);
        io->write(frame.data(), frame.size());
    }
    std::uint8_t byte;
    io->read(&byte, 1);
    EXPECT_EQ(capture->texts().front(), "-> 13 ** ** **");
}

TEST_F(ByteTrace, SecretBytesStayHiddenWhenABufferListIsGatheredForWriting) {
    auto io = openIo(false);
    // The three parts come to 8 bytes and go out as 4, then 3, then the last 1 once the script is
    // used up. The mark lies on the caller's password buffer, yet it has to follow the gathered
    // bytes, even where a transfer ends inside the password.
    io->writes = {4, 3};
    const Bytes head{0x02, 0x08, 0x13}, password{0x1E, 0x00, 0x00, 0x00}, tail{0x08};
    {
        ventrix::SecretBytes marked(password.data(), password.size());
        std::size_t done = 0;
        EXPECT_TRUE(io->writeAll(ventrix::ConstBufferList{boost::asio::buffer(head), boost::asio::buffer(password),
                                                          boost::asio::buffer(tail)},
                                 &done));
        EXPECT_EQ(done, 8u);
    }
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"-> 02 08 13 **", "-> ** ** **", "-> 08"}));
    EXPECT_EQ(io->written, (Bytes{0x02, 0x08, 0x13, 0x1E, 0x00, 0x00, 0x00, 0x08}));
    // The marks lived only as long as the call: the same bytes written again are shown.
    io->writeAll(ventrix::ConstBufferList{boost::asio::buffer(password)}, nullptr);
    EXPECT_EQ(capture->texts().back(), "-> 1E 00 00 00");
}

TEST_F(ByteTrace, QuietWhenSwitchedOffOrAboveDebugButDirectionStillFollows) {
    for (bool traceSwitch : {false, true}) {
        auto io = openIo(true, traceSwitch);
        // The first pass tests the switch; this one leaves it on and raises the level above debug,
        // which has to silence the trace just as well.
        if (traceSwitch) io->logger()->set_level(info);
        io->reads = {{1, {0x01}}};
        io->writes = {1};
        std::uint8_t buffer[2] = {0x30, 0x31};
        io->write(buffer, 2);  // short: pending, if anything were traced
        io->read(buffer, 2);
        EXPECT_TRUE(capture->lines().empty()) << "trace switch " << traceSwitch;
        // The direction followed the read, so the next write does not flush anything either.
        io->logger()->set_level(debug);
        io->write(buffer, 1);
        // With the switch on, the level set back to debug lets the complete one-byte write through
        // as one line. A second line would mean that bytes had been kept while tracing was quiet.
        EXPECT_EQ(capture->texts().size(), traceSwitch ? 1u : 0u);
        capture->clear();
    }
}

TEST_F(TransferLoops, NothingRequestedIsDoneAtOnce) {
    auto io = openIo(true);
    // The odd start value shows that done is set to 0 even when there is nothing to transfer.
    std::size_t done = 99;
    EXPECT_TRUE(io->readAll(nullptr, 0, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(io->readCalls, 0);
    EXPECT_TRUE(io->writeAll(ventrix::ConstBufferList{}, &done));
    EXPECT_EQ(io->writeCalls, 0);
}

TEST_F(TransferLoops, ReadAllCollectsChunksUntilComplete) {
    auto io = openIo(true);
    // The 0 in the middle means that nothing has arrived yet, not that the data has ended, so the
    // loop has to try again.
    io->reads = {{1, {0xAA}}, {0, {}}, {2, {0xBB, 0xCC}}};
    Bytes buffer(3);
    std::size_t done = 0;
    EXPECT_TRUE(io->readAll(buffer.data(), buffer.size(), &done));
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(buffer, (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST_F(TransferLoops, ReadAllEndsAtTheDeadlineWhenNothingArrives) {
    auto io = openIo(true);
    // The scripted read returns 0 without waiting, so the loop itself must go on trying until the
    // 30 ms are over.
    io->setTimeout(30ms);
    Bytes buffer(4);
    std::size_t done = 99;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(io->readAll(buffer.data(), buffer.size(), &done));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_EQ(done, 0u);
}

TEST_F(TransferLoops, ReadAllStopsAtAFailureWithWhatArrived) {
    auto io = openIo(true);
    // The -1 ends the loop with a failure, but the two bytes that came before it still count in
    // done.
    io->reads = {{2, {0x01, 0x02}}, {-1, {}}};
    Bytes buffer(4);
    std::size_t done = 0;
    EXPECT_FALSE(io->readAll(buffer.data(), buffer.size(), &done));
    EXPECT_EQ(done, 2u);
}

TEST_F(TransferLoops, ZeroTimeoutStillMakesOneAttempt) {
    auto io = openIo(true);
    // This deadline has passed as soon as it is set. A loop that looked at the clock before its
    // first attempt would leave waiting bytes unread.
    io->setTimeout(0ms);
    io->reads = {{2, {0x01, 0x02}}};
    Bytes buffer(2);
    std::size_t done = 0;
    io->readAll(buffer.data(), buffer.size(), &done);
    EXPECT_EQ(io->readCalls, 1);
    EXPECT_EQ(done, 2u);
}

TEST_F(TransferLoops, HugeTimeoutDoesNotWrapIntoAnExpiredDeadline) {
    auto io = openIo(true);
    // Added to the current time, this value would overflow the clock's finer ticks and could land
    // in the past. Two chunks are scripted because one attempt is made even on an expired
    // deadline, so it takes the second to show that the deadline lies ahead.
    io->setTimeout(std::chrono::milliseconds::max());
    io->reads = {{1, {0x01}}, {1, {0x02}}};
    Bytes buffer(2);
    std::size_t done = 0;
    EXPECT_TRUE(io->readAll(buffer.data(), buffer.size(), &done));
    EXPECT_EQ(done, 2u);
}

TEST_F(TransferLoops, BufferListReadFillsTheCallerOnlyWhenWhole) {
    auto io = openIo(true);
    io->setTimeout(20ms);
    // The 0xEE filling makes it visible whether a failed read has touched the caller's buffers.
    Bytes head(2, 0xEE), body(3, 0xEE);
    ventrix::MutableBufferList buffers{boost::asio::buffer(head), boost::asio::buffer(body)};
    std::size_t done = 0;

    // Four of the five bytes arrive, then nothing until the deadline. done reports the 4 although
    // none of them reaches head or body.
    io->reads = {{4, {1, 2, 3, 4}}};
    EXPECT_FALSE(io->readAll(buffers, &done));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(head, Bytes(2, 0xEE));
    EXPECT_EQ(body, Bytes(3, 0xEE));

    // The four bytes of the failed call are not carried over; this call starts from nothing. Its
    // first chunk of 3 runs past the end of the two-byte head into body.
    io->reads = {{3, {1, 2, 3}}, {2, {4, 5}}};
    EXPECT_TRUE(io->readAll(buffers, &done));
    EXPECT_EQ(head, (Bytes{1, 2}));
    EXPECT_EQ(body, (Bytes{3, 4, 5}));
}

TEST_F(TransferLoops, BufferListWriteGoesThroughTheTracedWrite) {
    auto io = openIo(false);
    const Bytes head{0x02, 0x05}, body{0x13, 0x1E, 0x00};
    // The first transfer of 3 crosses from the two-byte head into body, so the trace lines follow
    // the transfers and not the buffers.
    io->writes = {3, 2};
    std::size_t done = 0;
    EXPECT_TRUE(io->writeAll(ventrix::ConstBufferList{boost::asio::buffer(head), boost::asio::buffer(body)}, &done));
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(io->written, (Bytes{0x02, 0x05, 0x13, 0x1E, 0x00}));
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"-> 02 05 13", "-> 1E 00"}));

    io->close();
    // On a closed transport the list write fails, and done goes from the 5 of the last call back
    // to 0.
    EXPECT_FALSE(io->writeAll(ventrix::ConstBufferList{boost::asio::buffer(head)}, &done));
    EXPECT_EQ(done, 0u);
}

TEST_F(TransferLoops, SingleBufferListTransfersScatterAndGather) {
    auto io = openIo(true);
    Bytes a(1), b(2);
    // Two bytes for three places: a is filled first, b takes the second byte, and the last place
    // of b keeps its initial 0.
    io->reads = {{2, {0x0A, 0x0B}}};
    EXPECT_EQ(io->readSome(ventrix::MutableBufferList{boost::asio::buffer(a), boost::asio::buffer(b)}), 2);
    EXPECT_EQ(a, (Bytes{0x0A}));
    EXPECT_EQ(b, (Bytes{0x0B, 0x00}));
    EXPECT_EQ(io->writeSome(ventrix::ConstBufferList{boost::asio::buffer(b), boost::asio::buffer(a)}), 3);
    EXPECT_EQ(io->written, (Bytes{0x0B, 0x00, 0x0A}));
}

// Builds a small sysfs tree in the temporary directory, so the result does not depend on the ports
// of the machine. The process id and test name in the path keep tests that run in parallel apart.
class SerialPortList : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("sysfs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "class" / "tty");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Adds one entry under class/tty. The device directory marks an entry with hardware behind it,
    // and the type file, left out unless uartType is given, holds the UART type.
    void tty(const std::string& name, bool device, std::optional<int> uartType = std::nullopt) {
        auto dir = root / "class" / "tty" / name;
        std::filesystem::create_directories(dir);
        if (device) std::filesystem::create_directories(dir / "device");
        if (uartType) std::ofstream(dir / "type") << *uartType << "\n";
    }

    std::filesystem::path root;
};

TEST_F(SerialPortList, RealDevicesOnlyInNaturalOrder) {
    tty("tty0", false);
    tty("ptmx", false);
    tty("ttyS0", true, 4);
    tty("ttyS1", true, 0);  // a placeholder without a UART
    tty("ttyS10", true, 4);
    tty("ttyS2", true, 4);
    tty("ttyUSB0", true);
    tty("ttyACM0", true);
    // tty0 and ptmx drop out for want of a device, and ttyS1 for its type 0; the USB and ACM ports
    // count although they have no type file. Digits compare as numbers, so ttyS2 comes before
    // ttyS10, unlike in plain text order.
    EXPECT_EQ(IoLayer::listSerialPorts(root.string()),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));
}

TEST_F(SerialPortList, NoTtyClassGivesAnEmptyList) {
    // A root that does not exist gives an empty list and no exception. The next line covers a
    // class/tty directory that is there but has no entries.
    EXPECT_TRUE(IoLayer::listSerialPorts((root / "nothing").string()).empty());
    EXPECT_TRUE(IoLayer::listSerialPorts(root.string()).empty());
}

}  // namespace
