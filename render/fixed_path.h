// The fixed path of the animation: the clock, and the camera and view angle at each of its
// values.
#pragma once

#include "render/camera_pose.h"

// What the clock advances by each frame (0.016666, not 1/60).
constexpr float CLOCK_STEP = 0.016666f;

// What framePose takes the sine or cosine of at clock value t.
struct PoseArguments {
    float camera0;  // t x 0.3, its cosine
    float camera1;  // t x 0.14 - 0.1, its sine
    float camera2;  // t x 0.2, its sine
    float view;     // the view angle t x 0.1, its sine and cosine
};
PoseArguments poseArguments(float t);

// The camera, view angle (both view rotations turn by it) and single-axis flag at clock value
// t. The sines and cosines are the correctly rounded ones, so the pose is the same on every
// platform.
CameraPose framePose(float t);

// The clock after frames frames: the step added once a frame, in single precision, as the
// animation adds it.
float clockAfter(int frames);
