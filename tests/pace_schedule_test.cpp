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

TEST(PaceSchedule, FramesBehindByAFewPeriodsCatchUp) {
    // 50 frames a second. Frame 3, due at 40 ms, is ready at 95 ms: almost three periods late.
    // It and the frames after it are shown as soon as they are ready (every 10 ms) until the
    // schedule is kept again at 160 ms, with as many frames shown by then as it asks for.
    EXPECT_EQ(shownAt(paceSchedule(50), {0, 0, 95 * MS, 105 * MS, 115 * MS, 125 * MS, 135 * MS, 145 * MS, 150 * MS}),
              (std::vector<int64_t>{0, 20 * MS, 95 * MS, 105 * MS, 115 * MS, 125 * MS, 135 * MS, 145 * MS, 160 * MS}));
}

TEST(PaceSchedule, AStallStartsTheScheduleAfresh) {
    // Ready more than CATCH_UP periods after it was due: shown at once, and the schedule counts
    // from there instead of rushing through the frames it missed.
    const int64_t limit = 40 * MS + CATCH_UP * 20 * MS;  // frame 3 is due at 40 ms
    EXPECT_EQ(shownAt(paceSchedule(50), {0, 0, limit + 1, limit + 1, limit + 1}),
              (std::vector<int64_t>{0, 20 * MS, limit + 1, limit + 1 + 20 * MS, limit + 1 + 40 * MS}));
    // Exactly CATCH_UP periods late is still caught up.
    EXPECT_EQ(shownAt(paceSchedule(50), {0, 0, limit, limit, limit}),
              (std::vector<int64_t>{0, 20 * MS, limit, limit, limit}));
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
