/*
 * Draws one frame request into a buffer of one or two eyes stacked row after row. drawFrameRows
 * picks the plain or fast shader, refreshes the workspace's eye-ray table for the eye size, and
 * shades the asked buffer rows eye by eye, each with its own eye pose. finishFrame then runs the
 * trail filter on each whole eye and clears outside a fisheye's circle. drawFrame runs the two in
 * that order; rows drawn in bands still need one finishFrame after the last band.
 */
#include "render/frame_step.h"

#include "render/fast_path.h"
#include "render/shade_row.h"

namespace {

size_t eyeSize(const EyeLayout& eye) { return static_cast<size_t>(eye.width) * static_cast<size_t>(eye.height); }

}  // namespace

void drawFrameRows(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height,
                   int firstRow, int endRow) {
    // A size the camera rejects draws nothing, leaves the pixels as they were and reports nothing.
    if (cameraSizeError(request.camera, width, height)) return;  // hosts check the size first
    FrameWorkspace ownWorkspace;
    // Without a setup workspace, a fresh one is made on each call, so any table is rebuilt every
    // time.
    FrameWorkspace& workspace = setup.workspace ? *setup.workspace : ownWorkspace;
    const FrameShader shade = setup.path == RenderPath::Plain ? shadeFramePlain : shadeFrameFast;
    const EyeLayout eye = eyeLayout(request.camera, width, height);
    keepEyeRays(&workspace.eyeRays, request.camera.projection, request.camera.fov, eye.width, eye.height);
    // Each eye is a picture of its own, one after the other in the buffer.
    for (int e = 0; e < eye.eyes; ++e) {
        // Buffer rows become eye rows. Example: eye height 100, rows 50 to 149 give eye 0 rows 50
        // to 99 and eye 1 rows 0 to 49.
        const int first = firstRow > e * eye.height ? firstRow - e * eye.height : 0;
        const int end = endRow < (e + 1) * eye.height ? endRow - e * eye.height : eye.height;
        if (first >= end) continue;
        FrameView view = frameView(eyePose(request.camera, request.pose, e), eye.width, eye.height);
        if (request.camera.projection != Projection::Perspective) view.rays = &workspace.eyeRays;
        // The job starts at the eye's first pixel, so its rows are counted within the eye.
        const FrameJob job{pixels + eyeSize(eye) * static_cast<size_t>(e), eye.width, eye.height,
                           request.blendEnabled, view, first, end};
        shade(job, workspace);
    }
}

void finishFrame(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height) {
    // Raw frames and setups without a filter stay as drawn.
    if (!request.blendEnabled || !setup.trailFilter) return;
    if (cameraSizeError(request.camera, width, height)) return;
    const EyeLayout eye = eyeLayout(request.camera, width, height);
    EyeRays ownRays;
    // With a workspace this is the table drawFrameRows already made for this size, so keepEyeRays
    // returns at once.
    EyeRays& rays = setup.workspace ? setup.workspace->eyeRays : ownRays;
    keepEyeRays(&rays, request.camera.projection, request.camera.fov, eye.width, eye.height);
    // Each eye is filtered alone: no colour smears from one into the other.
    for (int e = 0; e < eye.eyes; ++e) {
        const PixelBuffer eyeBuffer = pixels + eyeSize(eye) * static_cast<size_t>(e);
        // The path picks the filter's variant as it picks the rows' code.
        if (setup.path == RenderPath::Plain) {
            setup.trailFilter->plain(eyeBuffer, eye.width, eye.height);
        } else {
            std::vector<uint64_t> ownScratch;
            setup.trailFilter->fast(eyeBuffer, eye.width, eye.height,
                                    setup.workspace ? setup.workspace->trail : ownScratch,
                                    setup.workspace ? setup.workspace->team.get() : nullptr);
        }
        // Does anything only for fisheye.
        clearOutside(rays, eyeBuffer);  // the filter smears colour past the fisheye's circle
    }
}

void drawFrame(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height) {
    // Every row of every eye: eyes times the eye's height.
    drawFrameRows(request, setup, pixels, width, height, 0, bufferRows(request.camera, width, height));
    finishFrame(request, setup, pixels, width, height);
}
