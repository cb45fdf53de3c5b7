// Journals stay bounded: the newest entries are kept, and closed connections' journals go.
#include <gtest/gtest.h>

#include "tests/emulator/core/endpoints.hpp"

namespace emutest {
namespace {

using orvanta::emulator::Journal;
using orvanta::emulator::JournalLimits;

TEST(EmulatorJournal, KeepsTheNewestEntriesAndCountsWhatItDropped) {
    // Raw data, requests and events each get five entries against a limit of two, so each loses
    // three: 9 dropped in total.
    Journal journal(0, EndpointKind::Tcp, "", JournalLimits{2, 2, 2});
    for (std::uint8_t i = 0; i < 5; ++i) {
        journal.recordRaw(orvanta::emulator::Direction::Received, &i, 1);
        orvanta::emulator::RequestRecord r;
        r.code = i;
        journal.recordRequest(r);
        journal.recordEvent(std::to_string(i));
    }
    EXPECT_EQ(journal.bytes(orvanta::emulator::Direction::Received), hex("03 04"));
    ASSERT_EQ(journal.requests().size(), 2u);
    EXPECT_EQ(journal.requests()[0].code, 3);
    EXPECT_EQ(journal.events().back().text, "4");
    EXPECT_EQ(journal.dropped(), 9u);
    // The wait counts requests ever recorded, not those still kept, so 5 is reached though two
    // remain.
    EXPECT_TRUE(journal.waitForRequests(5, 0ms));
}

TEST(EmulatorJournal, ClosedConnectionsJournalsAreDroppedOldestFirst) {
    orvanta::emulator::EmulatorSettings s;
    s.closedJournalsKept = 1;
    Emulator emulator(s);
    Endpoint tcp = emulator.listenTcp();
    for (std::size_t n = 0; n < 3; ++n) {
        {
            RawHost host = connectTo(tcp);
            EXPECT_EQ(host.v1Exchange(hex("13 01 00 00 00")), hex("13 00 01"));
        }
        // Waiting for each close before the next connection fixes both the numbering and the order
        // in which journals become old.
        ASSERT_TRUE(emulator.waitForJournal(n, 2s)->waitClosed(2s));
    }
    RawHost last = connectTo(tcp);
    ASSERT_TRUE(emulator.waitForJournal(3, 2s));
    auto kept = emulator.journals();
    // Journals 0, 1 and 2 are closed and one of them may stay, the newest. Journal 3 is still open
    // and does not count against the limit.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->id(), 2u);
    EXPECT_EQ(kept[1]->id(), 3u);
    EXPECT_FALSE(emulator.waitForJournal(0, 0ms));
}

}  // namespace
}  // namespace emutest
