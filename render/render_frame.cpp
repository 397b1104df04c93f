/*
 * Draws one frame per call from process-wide state. bindFrameHost stores the platform answers and
 * the render setup, renderFrame advances the animation from animationTime and draws with them, and
 * resetFrameState rewinds everything; bindFrameHost has to run before the first frame.
 */
#include "render/render_frame.h"

#include "render/animation.h"
#include "render/frame_rate.h"
#include "render/traverse.h"

float animationTime = 0.0f;

namespace {
PlatformAnswers boundPlatform;
RenderSetup boundSetup;
Animation windowAnimation;  // its clock is animationTime's between frames
}  // namespace

void bindFrameHost(const PlatformAnswers& platform, const RenderSetup& setup) {
    boundPlatform = platform;
    boundSetup = setup;
}

int renderFrame(PixelBuffer pixels, int width, int height) {
    FrameInput input;
    // A platform without a spaceHeld answer reads as Space not held.
    input.spaceHeld = boundPlatform.spaceHeld && boundPlatform.spaceHeld(boundPlatform.context);
    windowAnimation.clock = animationTime;
    const FrameRequest request = nextFrame(&windowAnimation, input);
    animationTime = request.clock;
    singleAxisStep = request.pose.singleAxis;
    drawFrame(request, boundSetup, pixels, width, height);
    reportFrameRate(boundPlatform);
    return 0;
}

void resetFrameState() {
    windowAnimation = Animation{};
    animationTime = 0.0f;
    singleAxisStep = 0;
    resetFrameRateReport();
}
