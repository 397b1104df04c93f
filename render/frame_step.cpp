#include "render/frame_step.h"

#include "render/fast_path.h"
#include "render/shade_row.h"

void drawFrameRows(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height,
                   int firstRow, int endRow) {
    const FrameJob job{pixels, width, height, request.blendEnabled, frameView(request.pose, width, height),
                       firstRow, endRow};
    FrameWorkspace ownWorkspace;
    FrameWorkspace& workspace = setup.workspace ? *setup.workspace : ownWorkspace;
    const FrameShader shade = setup.path == RenderPath::Plain ? shadeFramePlain : shadeFrameFast;
    shade(job, workspace);
}

void finishFrame(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height) {
    if (!request.blendEnabled || !setup.trailFilter) return;
    // The path picks the filter's variant as it picks the rows' code.
    if (setup.path == RenderPath::Plain) {
        setup.trailFilter->plain(pixels, width, height);
    } else {
        std::vector<uint64_t> ownScratch;
        setup.trailFilter->fast(pixels, width, height, setup.workspace ? setup.workspace->trail : ownScratch);
    }
}

void drawFrame(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height) {
    drawFrameRows(request, setup, pixels, width, height, 0, height);
    finishFrame(request, setup, pixels, width, height);
}
