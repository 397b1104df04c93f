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

struct Chains {
    PixelBuffer black;  // the caller's buffer
    PixelStorage white;
    PixelStorage packed;  // the frame's colours, traced once for both
    int width, height;
    size_t size;
};

// One frame for both chains: traced once, then blended into and filtered on each.
void drawBoth(const FrameRequest& request, const RenderSetup& setup, Chains& c) {
    if (!request.blendEnabled) {
        drawFrame(request, setup, c.black, c.width, c.height);
        std::memcpy(c.white.get(), c.black, c.size * sizeof(uint32_t));
        return;
    }
    FrameRequest raw = request;
    raw.blendEnabled = 0;
    drawFrame(raw, setup, c.packed.get(), c.width, c.height);
    for (PixelBuffer chain : {c.black, c.white.get()}) {
        blendBuffer(chain, c.packed.get(), c.width, c.height);
        finishFrame(request, setup, chain, c.width, c.height);
    }
}

bool drawn(const ExactStartOptions& options, int frame) { return !options.drawn || options.drawn(options.context, frame); }

// Frames from to target - 1 of animation on pixels alone, as a run draws them.
bool drawOn(Animation animation, int from, int target, const RenderSetup& setup, PixelBuffer pixels, int width,
            int height, const ExactStartOptions& options) {
    startAt(&animation, from);
    for (int frame = from; frame < target; ++frame) {
        drawFrame(nextFrame(&animation, FrameInput{}), setup, pixels, width, height);
        if (!drawn(options, frame)) return false;
    }
    return true;
}

}  // namespace

bool startExactly(const Animation& animation, const RenderSetup& setup, PixelBuffer pixels, int width, int height,
                  int target, const ExactStartOptions& options, ExactStart* start) {
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    Chains c{pixels, nullptr, nullptr, width, height, size};
    ExactStart tried;
    for (long long window = options.window > 0 ? options.window : 1;; window *= 2) {
        const int first = target - window > 1 ? static_cast<int>(target - window) : 1;
        std::memset(pixels, 0, size * sizeof(uint32_t));
        if (first == 1) {
            // The run itself: its black first buffer is the only history there is.
            *start = tried;
            start->first = 1;
            return drawOn(animation, 1, target, setup, pixels, width, height, options);
        }
        if (!c.white) {
            c.white = allocatePixels(width, height);
            c.packed = allocatePixels(width, height);
            if (!c.white || !c.packed) return false;
        }
        for (size_t i = 0; i < size; ++i) c.white[i] = WHITE;
        Animation a = animation;
        startAt(&a, first);
        for (int frame = first; frame < target; ++frame) {
            drawBoth(nextFrame(&a, FrameInput{}), setup, c);
            if (!drawn(options, frame)) return false;
            if (std::memcmp(pixels, c.white.get(), size * sizeof(uint32_t)) == 0) {
                *start = tried;
                start->first = first;
                start->met = frame;
                return drawOn(animation, frame + 1, target, setup, pixels, width, height, options);
            }
        }
        if (window * 2 > options.longest) {
            *start = tried;
            start->first = first;
            start->proven = false;
            return true;
        }
        ++tried.tried;
        tried.triedFirst = first;
    }
}

std::string exactStartText(const ExactStart& start) {
    if (!start.proven) return "not proven: chains from frame " + std::to_string(start.first) + " did not meet";
    if (start.first == 1) return "from frame 1";
    return "proven: chains from frame " + std::to_string(start.first) + " met after frame " + std::to_string(start.met);
}
