// The millisecond timers on a clock driven by hand: when their runs come and how they end.
#include "global/Tid.h"
#include "doubles/ManualClock.h"
#include "global/TidTight.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TidTightTiming, RunsComeWithinOnePollOfTheirDueTime) {
    // The poll is a tenth of the interval and the margin half a poll, both rounded. A run is due
    // from interval - margin and is noticed at most one poll later: for 83 that is 83 - 4 = 79 to
    // 79 + 8 = 87.
    struct Case {
        uint32_t interval, poll, margin, earliest, latest;
    } cases[] = {{1000, 100, 50, 950, 1050}, {500, 50, 25, 475, 525}, {333, 33, 17, 316, 349},
                 {250, 25, 13, 237, 262},    {167, 17, 9, 158, 175},  {83, 8, 4, 79, 87}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        EXPECT_EQ(TidTight::pollInterval(c.interval), c.poll);
        EXPECT_EQ(TidTight::checkMargin(c.interval), c.margin);
        ManualClock clock(0);
        clock.advance(5); // the start need not fall on a poll
        TidTight timer(clock);
        std::vector<qint64> runs;
        timer.start([&] { runs.push_back(clock.now()); }, c.interval);
        clock.advance(c.interval * 20);
        ASSERT_GE(runs.size(), 10u);
        // The first run comes at the start time itself, not one interval later.
        EXPECT_EQ(runs[0], 5);
        for (std::size_t i = 1; i < runs.size(); ++i) {
            EXPECT_GE(runs[i] - runs[i - 1], qint64(c.earliest));
            EXPECT_LE(runs[i] - runs[i - 1], qint64(c.latest));
        }
        timer.destroy();
        EXPECT_EQ(clock.activeTimers(), 0);
    }
}

TEST(TidTightTiming, RepeatCounts) {
    // The first run at the start makes a repeat of 1 still give two runs; from 2 on the count is
    // exact. A repeat of 0, tested below, runs until stop().
    for (auto [repeat, runs] : std::vector<std::pair<uint32_t, int>>{{1, 2}, {2, 2}, {3, 3}, {5, 5}}) {
        ManualClock clock(0);
        TidTight timer(clock);
        int calls = 0, done = 0;
        timer.start([&] { ++calls; }, 83, repeat, [&] { ++done; });
        clock.advance(83 * 20);
        EXPECT_EQ(calls, runs) << "repeat " << repeat;
        EXPECT_EQ(done, 1);
        EXPECT_EQ(timer.tid, nullptr);
    }
    ManualClock clock(0);
    TidTight endless(clock);
    int calls = 0;
    endless.start([&] { ++calls; }, 100, 0);
    clock.advance(100 * 50);
    // Gaps can reach 105 ms here, and 5000 / 105 leaves room for 47 of them.
    EXPECT_GE(calls, 47);
    endless.stop();
    const int stopped = calls;
    clock.advance(1000);
    EXPECT_EQ(calls, stopped);
}

TEST(TidTiming, LimitedRunsEndWithTheDoneCallback) {
    ManualClock clock(0);
    Tid tid(clock);
    std::vector<qint64> ticks;
    int done = 0;
    tid.start([&] { ticks.push_back(clock.now()); }, 100, 3, [&] { ++done; });
    clock.advance(1000);
    // Unlike TidTight, Tid waits one full interval before its first run.
    EXPECT_EQ(ticks, (std::vector<qint64>{100, 200, 300}));
    EXPECT_EQ(done, 1);
    // Started at 1000, so its four runs fall at 1250, 1500, 1750 and 2000, the last exactly where
    // the advance ends.
    Tid endless(clock);
    int n = 0;
    endless.start([&] { ++n; }, 250);
    clock.advance(1000);
    EXPECT_EQ(n, 4);
    endless.destroy();
    clock.advance(1000);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(endless.tid, nullptr);
}
