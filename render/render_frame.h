// renderFrame, the FrameCallback of sponge-cross and sponge-quad: a FrameCallback takes no
// context, so the platform's answers and the render setup are bound once, before the first
// frame, and the animation (the fixed path from frame 1) lives for the whole process, its
// clock in animationTime.
#pragma once

#include "render/frame_host.h"
#include "render/frame_step.h"
#include "render/types.h"

// The animation clock of renderFrame's frames, advanced by CLOCK_STEP per frame and never
// recomputed.
extern float animationTime;

// The answers and the setup of every following renderFrame call.
void bindFrameHost(const PlatformAnswers& platform, const RenderSetup& setup);

// The next frame of the fixed path into pixels: the clock advanced, singleAxisStep set, Space
// asked of the bound platform once, the frame drawn with the bound setup, the frame counted
// for the frame-rate line. Returns 0, which means nothing.
int renderFrame(PixelBuffer pixels, int width, int height);

// Back to the first frame: clock, frame count, single-axis flag, frame-rate interval.
void resetFrameState();
