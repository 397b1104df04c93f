// The pace of the live view and the page, on a clock the test sets.
#include "host/pace_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t MS = 1000;

// The times at which each of a run of frames is shown: every frame is ready at ready[i] and
// waits until it is due, looking again at each period's due time as the host's sleep does.
std::vector<int64_t> shownAt(PaceSchedule schedule, const std::vector<int64_t>& ready) {
    std::vector<int64_t> shown;
    int64_t now = 0;
    for (const int64_t r : ready) {
        now = r > now ? r : now;
        while (!frameDue(&schedule, now)) now = schedule.due;
        shown.push_back(now);
    }
    return shown;
}

TEST(PaceSchedule, WithoutAPaceEveryFrameIsDueAtOnce) {
    PaceSchedule schedule = paceSchedule(0);
    for (const int64_t now : {0, 0, 5, 3}) EXPECT_TRUE(frameDue(&schedule, now));
}

TEST(PaceSchedule, FramesKeepTheirPlaceOnTheSchedule) {
    // 50 frames a second: 20 ms apart from the first. A frame that is ready late, but by less
    // than a period, is shown at once, and the next ones keep to the schedule rather than to it.
    const PaceSchedule schedule = paceSchedule(50);
    EXPECT_EQ(schedule.period, 20 * MS);
    EXPECT_EQ(shownAt(schedule, {100 * MS, 101 * MS, 102 * MS, 165 * MS, 166 * MS, 167 * MS}),
              (std::vector<int64_t>{100 * MS, 120 * MS, 140 * MS, 165 * MS, 180 * MS, 200 * MS}));
    EXPECT_EQ(shownAt(schedule, {0, 0, 35 * MS, 36 * MS}), (std::vector<int64_t>{0, 20 * MS, 40 * MS, 60 * MS}));
}

TEST(PaceSchedule, AStallStartsTheScheduleAfresh) {
    // Ready more than a period after it was due: shown at once, and the schedule counts from
    // there instead of rushing through the frames it missed.
    EXPECT_EQ(shownAt(paceSchedule(50), {0, 0, 100 * MS, 100 * MS, 100 * MS}),
              (std::vector<int64_t>{0, 20 * MS, 100 * MS, 120 * MS, 140 * MS}));
}

TEST(PaceSchedule, AFrameWithinEarlyOfItsTimeIsDue) {
    PaceSchedule schedule = paceSchedule(60);
    ASSERT_TRUE(frameDue(&schedule, 0));
    const int64_t due = schedule.due;
    EXPECT_FALSE(frameDue(&schedule, due - 2 * MS, MS));
    EXPECT_TRUE(frameDue(&schedule, due - MS, MS));
    EXPECT_EQ(schedule.due, due + schedule.period);
}

}  // namespace
