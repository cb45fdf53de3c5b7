// The notifications about sold marked goods through the classic operations against the
// emulated register in both framings: announced, read block by block with every byte kept,
// confirmed with the right and a wrong check value, and refused numbers the fields cannot carry.
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/classic/marking/fs_fixture.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;

// Stores notifications in the emulated register's queue and drives the classic operations over
// them. The main test follows the required order: begin, which publishes the count, number and
// size, then block reads until the register reports the end, then a confirmation carrying a check
// value over the whole data. Confirming removes the head of the queue, so its length shows whether
// a confirmation took effect. The other tests start from the same queue of two and show that bad
// numbers and a short answer change nothing.
constexpr std::uint16_t kConfirm = 0xFF73;
constexpr std::uint32_t kNumber = 0x89ABCDEF;

// 300 bytes, every tenth of them 0.
Bytes notificationData() {
    Bytes data(300);
    // The cast wraps past 255, so index 257 holds 1. The zeros inside the data would expose code
    // that treats a block as a zero-terminated string.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = i % 10 == 0 ? 0 : static_cast<std::uint8_t>(i);
    return data;
}

std::string hexOf(const std::string& text) {
    std::string hex;
    for (const char c : text) hex += fmt::format("{}{:02X}", hex.empty() ? "" : " ", static_cast<std::uint8_t>(c));
    return hex;
}

class Notifications : public ::testing::TestWithParam<emu::Framing> {
protected:
    Notifications() {
        r.state([&](emu::RegisterState& s) {
            // The second notification has the next number and other data, so taking the wrong one
            // shows in the number, the size or the bytes.
            s.fs.notifications.queue.push_back({kNumber, {}, data});
            s.fs.notifications.queue.push_back({kNumber + 1, {}, Bytes{1, 2, 3}});
        });
    }
    Impl& impl() { return r.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return r.run(name, operation); }
    std::size_t queued() {
        return r.state([](emu::RegisterState& s) { return s.fs.notifications.queue.size(); });
    }

    const Bytes data = notificationData();
    FsClassic r{GetParam()};
};

TEST_P(Notifications, ReadWholeAndConfirmed) {
    ASSERT_EQ(run("FNBeginReadNotifications", &Impl::FNBeginReadNotifications), 0) << impl().ResultCodeDescription.get();
    EXPECT_EQ(impl().NotificationCount.get(), 2);
    EXPECT_EQ(impl().NotificationNumber.get(), std::int64_t{kNumber});
    EXPECT_EQ(impl().NotificationSize.get(), 300);

    Bytes joined;
    std::vector<std::int32_t> offsets;
    int result = 0;
    // The loop ends on the first nonzero result and keeps it for the check below. The limit of ten
    // stops a register that never reports the end from hanging the test, as three blocks are
    // enough for 300 bytes: 128, 128 and 44.
    for (int blocks = 0; blocks < 10 && (result = run("FNReadNotificationBlock", &Impl::FNReadNotificationBlock)) == 0;
         ++blocks) {
        const std::string block = impl().DataBlock.get();
        EXPECT_EQ(block.size(), static_cast<std::size_t>(impl().DataBlockSize.get()));
        EXPECT_EQ(impl().DataBlockHex.get(), hexOf(block));
        EXPECT_EQ(impl().NotificationNumber.get(), std::int64_t{kNumber});
        offsets.push_back(impl().DataOffset.get());
        joined.insert(joined.end(), block.begin(), block.end());
    }
    EXPECT_EQ(result, 8) << "the end of the notification";
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{0, 128, 256}));
    EXPECT_EQ(joined, data);

    // Flipping the lowest bit gives a value that surely differs from the right one and still fits
    // the same width, so the refusal comes from the comparison and not from a range check.
    impl().CheckSum.store(emu::fsNotificationCheck(data) ^ 1);
    EXPECT_NE(run("FNConfirmNotificationRead", &Impl::FNConfirmNotificationRead), 0);
    EXPECT_EQ(queued(), 2U);
    impl().CheckSum.store(emu::fsNotificationCheck(data));
    ASSERT_EQ(run("FNConfirmNotificationRead", &Impl::FNConfirmNotificationRead), 0) << impl().ResultCodeDescription.get();
    EXPECT_EQ(queued(), 1U);
    const Bytes sent = r.lastArguments(kConfirm);
    ASSERT_EQ(sent.size(), 6U);
    // The number travels low byte first: EF CD AB 89. The top byte is widened to unsigned before
    // the shift, because 0x89 moved by 24 bits does not fit a signed int.
    EXPECT_EQ(sent[0] | sent[1] << 8 | sent[2] << 16 | static_cast<std::uint32_t>(sent[3]) << 24, kNumber);
}

// A cut number or check value would confirm, and drop, another notification.
TEST_P(Notifications, NumbersTheFieldsCannotCarryAreRefused) {
    struct Case {
        // Each case breaks one field by the smallest step outside its range. Cut to their field
        // widths, 2^32 and 65536 would both become 0.
        std::int64_t number, check;
        const char* named;
    } cases[] = {{std::int64_t{1} << 32, 0, "NotificationNumber"},
                 {-1, 0, "NotificationNumber"},
                 {kNumber, 65536, "CheckSum"},
                 {kNumber, -1, "CheckSum"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        impl().NotificationNumber.store(c.number);
        impl().CheckSum.store(c.check);
        EXPECT_EQ(run("FNConfirmNotificationRead", &Impl::FNConfirmNotificationRead), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty(c.named));
    }
    // No confirmation was sent at all, so the refusal comes before the exchange with the register.
    EXPECT_EQ(r.countOf(kConfirm), 0U);
    EXPECT_EQ(queued(), 2U);
}

// An answer announcing more bytes than it carries is never read past its end.
TEST_P(Notifications, ABlockShorterThanItsSizeIsNotReadPastTheAnswer) {
    // This text and the size 7 below are marks: a failed read must leave both as they were.
    impl().DataBlock.store("kept");
    r.classic.control("fault answer code=FF72 bytes=FF7200EFCDAB892C010000640001020A");
    impl().DataBlockSize.store(7);
    EXPECT_NE(run("FNReadNotificationBlock", &Impl::FNReadNotificationBlock), 0);
    EXPECT_EQ(impl().DataBlock.get(), "kept");
    EXPECT_EQ(impl().DataBlockSize.get(), 7);
}

INSTANTIATE_TEST_SUITE_P(Framings, Notifications, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
