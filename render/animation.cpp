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

CameraPose cameraFor(Animation* a, const FlightInput& input) {
    if (a->flight) return flightPose(*a->flight, a->frame);
    if (a->flyFrom == 0 || a->frame < a->flyFrom) return framePose(a->clock);
    if (!a->flying) {
        a->freeFlight = startFreeFlight(framePose(a->clock));
        a->flying = true;
        return a->freeFlight.pose;
    }
    return flyFrame(&a->freeFlight, input, a->clock, a->aspect);
}

}  // namespace

FrameRequest nextFrame(Animation* animation, const FrameInput& input) {
    Animation* a = animation;
    a->frame = a->frame + 1;
    a->clock = a->clock + CLOCK_STEP;
    a->pose = cameraFor(a, input.flight);
    const bool raw = input.spaceHeld || (a->rawFirst > 0 && a->frame >= a->rawFirst && a->frame <= a->rawLast);
    return {a->frame, a->clock, a->pose, raw ? 0 : 1};
}

void startAt(Animation* animation, int first) {
    animation->frame = first - 1;
    animation->clock = clockAfter(first - 1);
    if (animation->frame > 0) {
        animation->pose = animation->flight ? flightPose(*animation->flight, animation->frame) : framePose(animation->clock);
    }
}

void flyFrom(Animation* animation, int first) {
    animation->flyFrom = first;
    animation->flying = first == animation->frame + 1 && animation->frame > 0;
    if (animation->flying) animation->freeFlight = startFreeFlight(animation->pose);
}

void stopFlying(Animation* animation) {
    animation->flyFrom = 0;
    animation->flying = false;
}
