// --resume: where an image sequence stopped. The newest frame on disk that reads whole holds
// the whole state the next frame needs (the blend and the trails).
#pragma once

#include <cstdint>

#include "tools/sponge-render/frame_stamp.h"
#include "tools/sponge-render/plan.h"

// The newest frame of the plan's sequence on disk that reads whole and follows --from without
// a gap, its pixels copied into pixels; 0 when there is none. -1 (said on standard error) when
// it was rendered with other settings than stamp says, or the files on disk are named with
// another padding of the frame number.
int resumePoint(const RenderPlan& plan, const FrameStamp& stamp, uint32_t* pixels);
