/*
 * Adapts a plain frame callback to the host frame loop, keeping the loop's failure text in a
 * file-level string.
 */
#include "host/display_loop.h"

#include <string>

namespace {

std::string failure;

// The callback arrives through context as a pointer to runDisplayLoop's parameter; true is
// returned whatever it gives.
bool callFrameCallback(void* context, const HostInput&, int, PixelBuffer pixels, int width, int height) {
    const FrameCallback callback = *static_cast<const FrameCallback*>(context);
    callback(pixels, width, height);  // what it returns means nothing
    return true;
}

}  // namespace

int32_t runDisplayLoop(const char* title, int srcWidth, int srcHeight, float scale, FrameCallback frameCallback) {
    failure.clear();
    const FrameWindow window{title, srcWidth, srcHeight, FrameFit::Stretch, scale};
    return runFrameLoop(window, FrameLoopOptions{}, callFrameCallback, &frameCallback, &failure);
}

const char* displayLoopFailure() { return failure.c_str(); }
