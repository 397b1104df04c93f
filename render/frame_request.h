// One frame as an animation asks for it: everything that decides its pixels besides the buffer
// it is drawn into.
#pragma once

#include "render/camera.h"
#include "render/camera_pose.h"

struct FrameRequest {
    int frame;          // its number; the first frame of an animation is 1
    float clock;        // the animation clock's value for it
    CameraPose pose;    // the camera, with the frame's single-axis flag
    int blendEnabled;   // non-zero: blended into the buffer and filtered; zero: drawn raw
    Camera camera;      // how the pose's pixels become eye rays, and how many eyes there are
};
