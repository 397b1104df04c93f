/*
 * Computes a pace's period and decides, from times the caller supplies, whether each frame is due.
 */
#include "host/pace_schedule.h"

PaceSchedule paceSchedule(int framesPerSecond) {
    PaceSchedule schedule;
    // The period is rounded to the nearest microsecond: 60 gives (1000000 + 30) / 60 = 16667.
    if (framesPerSecond > 0) schedule.period = (1000000 + framesPerSecond / 2) / framesPerSecond;
    return schedule;
}

bool frameDue(PaceSchedule* s, int64_t now, int64_t early) {
    if (s->period == 0) return true;
    if (!s->started || now > s->due + CATCH_UP * s->period) {
        s->started = true;
        s->due = now + s->period;
        return true;
    }
    if (now + early < s->due) return false;
    s->due += s->period;
    return true;
}
