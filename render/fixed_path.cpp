/*
 * Gives the fixed path's pose at a clock value from four linear arguments through the correctly
 * rounded sine and cosine, and the clock itself as the animation's repeated single-precision sum.
 */
#include "render/fixed_path.h"

#include "render/correct_trig.h"
#include "render/float_to_int.h"

PoseArguments poseArguments(float t) { return {t * 0.3f, t * 0.14f - 0.1f, t * 0.2f, t * 0.1f}; }

CameraPose framePose(float t) {
    CameraPose pose;
    const PoseArguments x = poseArguments(t);
    pose.position[0] = correctCos(x.camera0) * 0.14f + 0.5f;
    pose.position[1] = correctSin(x.camera1) + (t * 2.0f) * 0.14f;
    pose.position[2] = correctSin(x.camera2) * 0.14f + 0.5f;
    pose.angle[0] = x.view;
    pose.angle[1] = x.view;
    // On for the last 8 of every 30 whole clock units: t 22.5 and 29.9 give 1, t 30 gives 0.
    pose.singleAxis = truncToInt32(t) % 30 >= 22 ? 1 : 0;
    return pose;
}

float clockAfter(int frames) {
    float t = 0.0f;
    // Rounding after each addition keeps the result equal to the animation's running clock; frames
    // * CLOCK_STEP rounds once and can differ.
    for (int i = 0; i < frames; ++i) t = t + CLOCK_STEP;
    return t;
}
