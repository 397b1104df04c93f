/*
 * Advances an Animation one frame at a time and picks each frame's camera source. nextFrame
 * increments the frame and clock, then cameraFor chooses between a flight, the fixed path and free
 * flight. The raw flag comes from Space, the raw range or the flight. startAt, flyFrom and
 * stopFlying reposition the animation or switch its camera between requests.
 */
#include "render/animation.h"

#include "flight/keyframes.h"
#include "render/fixed_path.h"

Animation fixedPathAnimation(int rawFirst, int rawLast) {
    Animation animation;
    animation.rawFirst = rawFirst;
    animation.rawLast = rawLast;
    return animation;
}

namespace {

CameraPose cameraFor(Animation* a, const FrameInput& input) {
    if (a->flight) return flightPose(*a->flight, a->frame);
    // Before the free-flight frame, and when there is none, the fixed path places the camera from
    // the clock alone.
    if (a->flyFrom == 0 || a->frame < a->flyFrom) return framePose(a->clock);
    if (input.jump) {
        a->freeFlight.pose = input.jumpPose;
        a->freeFlight.steering = true;
        a->flying = true;
        return a->freeFlight.pose;
    }
    if (!a->flying) {
        // The first free-flight frame reached this way starts from the fixed path's pose at this
        // clock, and this frame's input does not steer it yet.
        a->freeFlight = startFreeFlight(framePose(a->clock));
        a->flying = true;
        return a->freeFlight.pose;
    }
    return flyFrame(&a->freeFlight, input.flight, a->clock, a->aspect);
}

}  // namespace

FrameRequest nextFrame(Animation* a, const FrameInput& input) {
    a->frame = a->frame + 1;
    a->clock = a->clock + CLOCK_STEP;
    a->pose = cameraFor(a, input);
    const bool raw = input.spaceHeld || (a->rawFirst > 0 && a->frame >= a->rawFirst && a->frame <= a->rawLast) ||
                     (a->flight && flightRaw(*a->flight, a->frame));
    // Raw frames carry 0 in this field and all others carry 1.
    return {a->frame, a->clock, a->pose, raw ? 0 : 1, a->camera};
}

void startAt(Animation* a, int first) {
    a->frame = first - 1;
    a->clock = clockAfter(first - 1);
    // Starting at frame 1 leaves frame 0 with no pose, as before any request.
    if (a->frame > 0) a->pose = a->flight ? flightPose(*a->flight, a->frame) : framePose(a->clock);
}

void flyFrom(Animation* a, int first) {
    a->flyFrom = first;
    // Flying starts at once only when first is the next frame and a frame has already been
    // requested, taking the pose on screen. Otherwise cameraFor starts it from the fixed path on
    // reaching first.
    a->flying = first == a->frame + 1 && a->frame > 0;
    if (a->flying) a->freeFlight = startFreeFlight(a->pose);
}

void stopFlying(Animation* a) {
    a->flyFrom = 0;
    a->flying = false;
}
