// When frames are shown: on an absolute schedule one period apart from the first, so that the
// frames keep the pace on average whatever each one takes. Frames that fall behind by up to
// CATCH_UP periods (a few slow frames in a row, on a machine whose processors the system
// lends to others for a moment) are shown as soon as they are ready until the schedule is
// kept again; after a longer stall it starts afresh rather than rushing through the frames it
// missed. Plain arithmetic on times the caller reads from its own clock (microseconds, never
// going back), so that the window host and the page keep the same schedule and a test can
// drive it.
#pragma once

#include <cstdint>

constexpr int CATCH_UP = 4;

struct PaceSchedule {
    int64_t period = 0;  // 0: every frame as soon as it is ready
    int64_t due = 0;     // when the next frame is due
    bool started = false;
};

// framesPerSecond a second; 0 for no pace.
PaceSchedule paceSchedule(int framesPerSecond);

// Is a frame due at now, or within early of it? When it is, the schedule moves on to the next
// one. The first frame, and the first after a stall, are due at once.
bool frameDue(PaceSchedule* schedule, int64_t now, int64_t early = 0);
