// What sponge-render will do: its options with every default filled in and checked against one
// another, and the flight they name read. Every part of the program works from a plan.
#pragma once

#include <string>

#include "flight/flight_file.h"
#include "render/animation.h"
#include "tools/sponge-render/options.h"

struct RenderPlan {
    RenderOptions options;  // as given
    // The number of the last frame: --frames, or by default 1, no limit with --window, and a
    // flight's last frame with --flight.
    int lastFrame = 1;
    int pace = 60;           // frames a window shows a second; 0: as many as it renders
    // With --part: the frames of this part, a range of --from to lastFrame; else both 0.
    int partFirst = 0;
    int partLast = 0;
    Flight flight;           // read from options.flightPath
};

// The plan for options, reading the flight file they name. False with *message, one line naming
// the option (and for a bad flight file the file and the line).
bool makePlan(const RenderOptions& options, RenderPlan* plan, std::string* message);

// The range of frames first to last that part (1 to parts) of a render of them holds: parts
// nearly equal in length, in order, with nothing between them.
void partRange(int first, int last, int part, int parts, int* partFirst, int* partLast);

// The animation the plan asks for, from frame 1: the camera (the fixed path, the plan's flight,
// or free flight from --from on), the raw frames, the frames' aspect. It points into plan, which
// must outlive it.
Animation animationOf(const RenderPlan& plan);
