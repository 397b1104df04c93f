/*
 * Blocks the window host on the steady clock until the shared schedule lets the next frame
 * through.
 */
#include "host/pacer.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

void waitForNextFrame(PaceSchedule* schedule) {
    // Sleeping can end early, so the schedule is asked again. A true answer has already moved the
    // schedule on.
    while (!frameDue(schedule, nowMicroseconds())) {
        std::this_thread::sleep_until(Clock::time_point(std::chrono::microseconds(schedule->due)));
    }
}
