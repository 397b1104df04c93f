// Frame N without every frame before it, exactly. A frame's new buffer is a function of the
// old one that works byte by byte and never decreases when a byte of the old one increases
// (the blend, each halving of the trail filters, a raw frame that ignores the old buffer),
// and every buffer a run can reach lies between all black and all white. So two chains
// started at frame N - W from a black and from a white buffer, with the animation's own clock
// and poses, bracket every history a real run can have: once the two are equal, every
// history gives that very buffer, and the frames from there on are an uninterrupted run's.
// The rays are traced once a frame for both chains; only the blend and the filter run twice.
#pragma once

#include <climits>
#include <string>

#include "render/animation.h"
#include "render/frame_step.h"
#include "render/pixel_storage.h"
#include "render/types.h"

struct ExactStart {
    // Frames before this one were not drawn: the chains began here (1: the run itself).
    int first = 1;
    // The frame after which the two chains were equal; 0 when they began at frame 1, where
    // the run's own black buffer is the only history.
    int met = 0;
    // The buffer is the one an uninterrupted run has. False only when the warm-up reached
    // its longest without the chains meeting: pixels then hold the black chain's buffer.
    bool proven = true;
    // Warm-ups before this one whose chains did not meet (the last of them from frame
    // triedFirst): with first 1, the run fell back to every frame.
    int tried = 0;
    int triedFirst = 0;
};

// The start in words, for a file and a message: "proven: chains from frame 1200 met after
// frame 1341", "from frame 1", "not proven: chains from frame 1200 did not meet".
std::string exactStartText(const ExactStart& start);

struct ExactStartOptions {
    // The first warm-up, in frames; it doubles until the chains meet. They met within 120 to
    // 480 frames from 240x180 to 1080p on the fixed path.
    int window = 240;
    // No warm-up longer than this, even one that would reach frame 1: beyond it the start is
    // not proven.
    int longest = INT_MAX;
    // After each frame of the warm-up; false stops it (a stop asked for). Null: never.
    bool (*drawn)(void* context, int frame) = nullptr;
    void* context = nullptr;
};

// The buffer after frame target - 1 of animation (as from its first frame, whatever frame it
// stands at), in pixels, width x height, whatever they held: drawn from a bracket whose warm-up
// doubles until the chains meet, or from frame 1 when that comes first. Memory for the second
// chain is taken here; false when it cannot be had or the warm-up was stopped (pixels then
// hold nothing of use).
bool startExactly(const Animation& animation, const RenderSetup& setup, PixelBuffer pixels, int width, int height,
                  int target, const ExactStartOptions& options, ExactStart* start);

// The same a frame at a time, for a host that must answer between frames (the page).
struct ExactStartSteps {
    Animation animation;  // as given, from its first frame
    RenderSetup setup;
    PixelBuffer pixels;
    int width = 0, height = 0, target = 1;
    ExactStartOptions options;
    // Where the warm-up stands.
    long long window = 0;
    Animation at;         // the frame drawn next
    bool bracket = false;  // both chains are drawn; else pixels alone
    PixelStorage white, packed;
    ExactStart start;
    bool done = false;
};

// Sets steps to start pixels exactly before target, as startExactly does. False when the
// memory for the second chain cannot be had.
bool beginExactStart(ExactStartSteps* steps, const Animation& animation, const RenderSetup& setup, PixelBuffer pixels,
                     int width, int height, int target, const ExactStartOptions& options);

// Draws the next frame of the warm-up; true once steps->done (steps->start says how).
bool stepExactStart(ExactStartSteps* steps);

// The blend of the row shading for a whole buffer: each pixel of old becomes
// blendPixel(old, packed), as shading a blended frame does in one pass.
void blendBuffer(PixelBuffer old, const uint32_t* packed, int width, int height);
