// sponge-render's work once its plan is made: the plan's frames rendered one clock step apart,
// each handed to the sink its output asks for, the poses to --record, a progress line, a
// benchmark line.
#pragma once

#include <string>

#include "tools/sponge-render/plan.h"

// Renders frames 1 to plan.lastFrame and writes those from --from on (a still: the last
// alone). standardOutputClosed: the program started with descriptor 1 closed, so what --bench
// and --output - write there would be lost. Returns the exit status: 0, 1 when output failed
// (said on standard error), 2 when --resume cannot go on, or the interruption's status.
int runPlan(const RenderPlan& plan, bool standardOutputClosed);

// The number of the frame after frame, or 0 after the last: a count that stops at last, also
// when last is INT32_MAX.
inline int frameAfter(int frame, int last) { return frame < last ? frame + 1 : 0; }

// The --bench line, without its newline.
std::string benchLine(const RenderPlan& plan, int frames, double seconds, int threads, const char* pathName);
