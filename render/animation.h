// A run of frames: which frame comes next and at which clock value, where its camera comes
// from (the fixed path, a flight, free flight), and whether it is drawn raw. Every host drives
// its frames through one of these, so a frame is the same request in a window, in a file and
// in the page: the host hands in what the user does for each frame and draws what it gets.
#pragma once

#include "flight/flight_file.h"
#include "flight/free_flight.h"
#include "render/camera_pose.h"
#include "render/frame_request.h"

struct Animation {
    // The frame requested last: its number (0 before the first), clock value and pose.
    int frame = 0;
    float clock = 0.0f;
    CameraPose pose = {};

    // The camera flies this flight (the caller keeps it), and its frames marked raw are drawn
    // raw. Null: the fixed path, or free flight.
    const Flight* flight = nullptr;
    // Free flight from this frame on, the frames before it on the fixed path; 0: none.
    int flyFrom = 0;
    FreeFlight freeFlight;
    bool flying = false;  // freeFlight holds the pose being steered
    float aspect = 1.0f;  // width / height of the frames: free flight flies towards their centre

    Camera camera;  // of every frame

    // Frames rawFirst to rawLast are drawn raw, as if Space were held; rawFirst 0: none.
    int rawFirst = 0;
    int rawLast = 0;
};

// What the user does for one frame.
struct FrameInput {
    bool spaceHeld = false;  // a raw frame
    FlightInput flight;      // free flight's controls
    // In free flight, the camera goes to jumpPose for this frame (a bookmark) and flies on from
    // there; elsewhere it is ignored.
    bool jump = false;
    CameraPose jumpPose = {};
};

// The fixed path from frame 1, frames rawFirst to rawLast raw.
Animation fixedPathAnimation(int rawFirst = 0, int rawLast = 0);

// The request for the next frame, after input; the animation moves on to it. The clock is
// advanced by one step in single precision.
FrameRequest nextFrame(Animation* animation, const FrameInput& input);

// Goes on at frame first (at least 1) as if every frame before it had been requested: the
// clock is added up to it, step by step.
void startAt(Animation* animation, int first);

// Free flight from frame first on. When first follows the frame requested last, it starts
// from that frame's pose (the one on screen) and the input of frame first already flies it;
// otherwise from the fixed path's pose of frame first.
void flyFrom(Animation* animation, int first);

// The fixed path has the camera again from the next frame on, at its clock.
void stopFlying(Animation* animation);
