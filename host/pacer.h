// The window host's pace: waits on the steady clock until the schedule says the next frame is
// due.
#pragma once

#include "host/pace_schedule.h"

// Returns when the next frame of schedule is due, sleeping until then.
void waitForNextFrame(PaceSchedule* schedule);
