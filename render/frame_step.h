// One frame drawn as requested: every pixel shaded on the chosen path, blended or raw, and the
// trail filter after a blended frame. The frame step keeps nothing from one call to the next
// but what the caller hands it (the buffer, the workspace).
#pragma once

#include "render/frame_job.h"
#include "render/frame_request.h"
#include "render/render_path.h"
#include "render/types.h"

// How a program draws its frames, chosen by the program.
struct RenderSetup {
    // Runs after each blended frame, in the variant of the render path. Null: blended
    // frames are left unfiltered.
    const TrailFilterVariants* trailFilter = nullptr;
    RenderPath path = RenderPath::Fast;
    // Kept between frames. Null: each frame gets memory of its own.
    FrameWorkspace* workspace = nullptr;
};

// Draws the frame request asks for into pixels, which hold the frame before it: a frame of
// width x height, its eyes one after the other (composeEyes makes the frame shown). Nothing is
// drawn for a size the camera cannot take (cameraSizeError).
void drawFrame(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height);

// The same in parts, for a host that must not wait for a whole frame: rows firstRow to
// endRow - 1 of the buffer (bufferRows: a side-by-side frame's eyes are stacked in it), then, once every row is drawn, finishFrame (the trail filter of a blended
// frame). Drawn in parts in any way, a frame is the frame drawFrame draws.
void drawFrameRows(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height,
                   int firstRow, int endRow);
void finishFrame(const FrameRequest& request, const RenderSetup& setup, PixelBuffer pixels, int width, int height);
