#include "render/frame_step.h"

#include "render/fast_path.h"
#include "render/shade_row.h"

void drawFrame(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height) {
    const FrameJob job{pixels, width, height, request.blendEnabled, frameView(request.pose, width, height)};
    FrameWorkspace ownWorkspace;
    FrameWorkspace& workspace = setup.workspace ? *setup.workspace : ownWorkspace;
    // The one place where the path decides which code runs, for the rows and the filter.
    const bool plain = setup.path == RenderPath::Plain;
    const FrameShader shade = plain ? shadeFramePlain : shadeFrameFast;
    shade(job, workspace);
    if (request.blendEnabled && setup.trailFilter) {
        if (plain) {
            setup.trailFilter->plain(pixels, width, height);
        } else {
            setup.trailFilter->fast(pixels, width, height, workspace.trail);
        }
    }
}
