// What the overlay says over the picture of the live view and the page: the keys, where the
// camera is and how fast, the frame and whether the machine keeps the intended pace, and the
// last file written. Worked out from plain facts each host gathers, so both say the same; the
// overlay is drawn over the picture shown, never into the frame.
#pragma once

#include <string>
#include <vector>

#include "render/animation.h"
#include "render/camera_pose.h"

struct OverlayFacts {
    int frame = 0;                      // on screen
    CameraPose pose = {};               // its camera
    const char* camera = "fixed path";  // where the pose comes from: "fixed path", "flight", "free flight"
    int speedLevel = 0;                 // free flight's, -5 to 5
    bool raw = false;                   // drawn raw (Space held)
    bool insideMatter = false;          // the camera stands inside the sponge's matter
    double framesPerSecond = 0.0;       // shown in the last second; 0: not measured yet
    int pace = 60;                      // frames a second intended; 0: as fast as they come
    const char* keys = "";              // the host's own keys, lines split by newlines
    bool flightKeys = false;            // free flight's keys work here
    std::string lastFile;               // written last (F12, Save PNG, a saved flight); "": none
    std::string recording;              // the flight file every pose goes to; "": none
};

// What an animation knows of the frame it requested last: its number, pose and camera, the
// free flight's speed, whether the camera stands inside matter and whether it flies freely.
OverlayFacts animationFacts(const Animation& animation);

// The overlay's lines, top to bottom.
std::vector<std::string> overlayLines(const OverlayFacts& facts);

// How fast the animation clock runs against its intended pace: "1.00x: the intended pace", or
// "0.37x: the machine renders 22 of 60 frames a second".
std::string clockSpeedText(double framesPerSecond, int pace);

// The camera stands inside matter: a ray from its position ends where it starts.
bool cameraInsideMatter(const CameraPose& pose);

// What the picture says before the overlay is asked for once.
extern const char* const OVERLAY_HINT;
