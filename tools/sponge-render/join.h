// --join: the parts of a render, rendered anywhere in any order (--part K/N), checked and made
// one. A part whose start was proven is taken as it is; a part whose chains did not meet goes
// on from the part before's last frame, which is exact, and is rendered again until a frame
// comes out as it is on disk (the rest then are exact too), the frames that differed replaced.
#pragma once

#include "tools/sponge-render/plan.h"

// Joins plan.options.join. Prints one line a part on standard error (proven where, repaired
// how many frames, or missing which, to run again). With a video --output, encodes the frames
// once every part is whole. Returns the exit status: 0 when every frame on disk is what an
// uninterrupted run writes, 1 when parts must be run again or a file cannot be read or
// written, 2 when the frames were rendered with other settings.
int runJoin(const RenderPlan& plan);
