#include "flight/gamepad.h"

#include <cmath>

namespace {

// A stick's pixels of drag: none in the dead zone, then in proportion, rounded.
int stickPixels(float value) {
    if (!(std::fabs(value) > STICK_DEAD_ZONE)) return 0;  // NaN counts as rest
    const float clamped = value > 1.0f ? 1.0f : value < -1.0f ? -1.0f : value;
    return static_cast<int>(std::lround(clamped * STICK_TURN_PIXELS));
}

}  // namespace

void addGamepad(const GamepadState& pad, FlightInput* input) {
    uint32_t bits = 0;
    if (pad.leftY < -STICK_DEAD_ZONE) bits |= 1u << FLY_FORWARD;
    if (pad.leftY > STICK_DEAD_ZONE) bits |= 1u << FLY_BACK;
    if (pad.leftX < -STICK_DEAD_ZONE) bits |= 1u << FLY_LEFT;
    if (pad.leftX > STICK_DEAD_ZONE) bits |= 1u << FLY_RIGHT;
    if (pad.leftTrigger > 0.5f) bits |= 1u << FLY_DOWN;
    if (pad.rightTrigger > 0.5f) bits |= 1u << FLY_UP;
    input->controls |= bits;
    input->dragX += stickPixels(pad.rightX);
    input->dragY += stickPixels(pad.rightY);
}
