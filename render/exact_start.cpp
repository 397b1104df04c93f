#include "render/exact_start.h"

#include <cstring>

#include "render/pixel_storage.h"
#include "render/shade_row.h"

void blendBuffer(PixelBuffer old, const uint32_t* packed, int width, int height) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) old[i] = blendPixel(old[i], packed[i]);
}

namespace {

constexpr uint32_t WHITE = 0x00FFFFFFu;

size_t sizeOf(const ExactStartSteps& s) { return static_cast<size_t>(s.width) * static_cast<size_t>(s.height); }

// One frame for both chains: traced once, then blended into and filtered on each.
void drawBoth(const FrameRequest& request, ExactStartSteps& s) {
    if (!request.blendEnabled) {
        drawFrame(request, s.setup, s.pixels, s.width, s.height);
        std::memcpy(s.white.get(), s.pixels, sizeOf(s) * sizeof(uint32_t));
        return;
    }
    FrameRequest raw = request;
    raw.blendEnabled = 0;
    drawFrame(raw, s.setup, s.packed.get(), s.width, s.height);
    for (PixelBuffer chain : {s.pixels, s.white.get()}) {
        blendBuffer(chain, s.packed.get(), s.width, s.height);
        finishFrame(request, s.setup, chain, s.width, s.height);
    }
}

// The next warm-up, window frames long: both chains from frame target - window, or pixels
// alone from frame 1 when that is where it would begin. False without memory for a chain.
bool beginWarmUp(ExactStartSteps& s) {
    const int first = s.target - s.window > 1 ? static_cast<int>(s.target - s.window) : 1;
    std::memset(s.pixels, 0, sizeOf(s) * sizeof(uint32_t));
    s.at = s.animation;
    startAt(&s.at, first);
    s.start.first = first;
    s.bracket = first > 1;
    if (!s.bracket) return true;  // the run itself: its black first buffer is the only history
    if (!s.white) {
        s.white = allocatePixels(s.width, s.height);
        s.packed = allocatePixels(s.width, s.height);
        if (!s.white || !s.packed) return false;
    }
    for (size_t i = 0; i < sizeOf(s); ++i) s.white[i] = WHITE;
    return true;
}

}  // namespace

bool beginExactStart(ExactStartSteps* steps, const Animation& animation, const RenderSetup& setup, PixelBuffer pixels,
                     int width, int height, int target, const ExactStartOptions& options) {
    ExactStartSteps& s = *steps;
    s.animation = animation;
    s.setup = setup;
    s.pixels = pixels;
    s.width = width;
    s.height = height;
    s.target = target;
    s.options = options;
    s.window = options.window > 0 ? options.window : 1;
    s.start = ExactStart{};
    s.done = false;
    if (!beginWarmUp(s)) return false;
    s.done = s.at.frame + 1 >= target;  // no frame before the target
    return true;
}

bool stepExactStart(ExactStartSteps* steps) {
    ExactStartSteps& s = *steps;
    if (s.done) return true;
    const FrameRequest request = nextFrame(&s.at, FrameInput{});
    if (!s.bracket) {
        drawFrame(request, s.setup, s.pixels, s.width, s.height);
    } else {
        drawBoth(request, s);
        if (std::memcmp(s.pixels, s.white.get(), sizeOf(s) * sizeof(uint32_t)) == 0) {
            s.start.met = request.frame;
            s.bracket = false;  // one chain from here on: the other is the same
        }
    }
    if (s.at.frame + 1 < s.target) return false;
    // The warm-up is at the target: met (or from frame 1) it is done; else a longer one.
    if (!s.bracket) {
        s.done = true;
        return true;
    }
    if (s.window * 2 > s.options.longest) {
        s.start.proven = false;
        s.done = true;
        return true;
    }
    ++s.start.tried;
    s.start.triedFirst = s.start.first;
    s.window *= 2;
    if (!beginWarmUp(s)) {
        s.start.proven = false;  // no memory now it was had before: cannot happen in practice
        s.done = true;
    }
    return s.done;
}

bool startExactly(const Animation& animation, const RenderSetup& setup, PixelBuffer pixels, int width, int height,
                  int target, const ExactStartOptions& options, ExactStart* start) {
    ExactStartSteps steps;
    if (!beginExactStart(&steps, animation, setup, pixels, width, height, target, options)) return false;
    while (!steps.done) {
        const int frame = steps.at.frame + 1;
        stepExactStart(&steps);
        if (options.drawn && !options.drawn(options.context, frame)) return false;
    }
    *start = steps.start;
    return true;
}

std::string exactStartText(const ExactStart& start) {
    if (!start.proven) return "not proven: chains from frame " + std::to_string(start.first) + " did not meet";
    if (start.first == 1) return "from frame 1";
    return "proven: chains from frame " + std::to_string(start.first) + " met after frame " + std::to_string(start.met);
}
