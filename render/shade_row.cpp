/*
 * Shades pixels on the plain path: each column and row coordinate becomes a unit eye ray, turned
 * by the view's two angles, traced by traverseRay, and made into three clamped channels packed as
 * 0x00RRGGBB, either stored or blended into the pixel already there. frameView works out the
 * aspect, sines and cosines once per frame for every ray. shadeFramePlain walks the job's rows and
 * hands each row's columns to an OpenMP team; a view with a ray table takes its directions from
 * the table instead of from u and v.
 */
#include "render/shade_row.h"

#include <cmath>

#include "render/correct_trig.h"
#include "render/eye_rays.h"
#include "render/float_bits.h"
#include "render/float_to_int.h"
#include "render/traverse.h"

namespace {

float clampChannel(float x) {
    if (x > 1.0f) return 1.0f;
    if (0.0f > x) return 0.0f;
    return x;  // NaN passes through
}

// trunc(channel x 255) of the exact product; the mask keeps NaN's INT32_MIN out of
// the neighbouring bytes.
uint32_t channelByte(float channel) {
    // Example: 0.5 gives 127.5, truncated to 127 (0x7F); 1.0 gives 255.
    return static_cast<uint32_t>(truncToInt32(static_cast<double>(channel) * 255.0)) & 0xFFu;
}

}  // namespace

uint32_t packColour(float red, float green, float blue) {
    return channelByte(red) << 16 | channelByte(green) << 8 | channelByte(blue);
}

uint32_t blendPixel(uint32_t old, uint32_t packed) {
    // The weights of each channel sum to 256, so each byte stays within 0..255; red takes 26/256
    // of the new colour, blue 76/256. Red old 200, new 100: (46000 + 2600) >> 8 = 189.
    const uint32_t r = (((old >> 16) & 0xFF) * 230 + ((packed >> 16) & 0xFF) * 26) >> 8;
    const uint32_t g = (((old >> 8) & 0xFF) * 210 + ((packed >> 8) & 0xFF) * 46) >> 8;
    const uint32_t b = ((old & 0xFF) * 180 + (packed & 0xFF) * 76) >> 8;
    return (old & 0xFF000000u) | r << 16 | g << 8 | b;
}

FrameView frameView(const CameraPose& pose, int width, int height) {
    FrameView view;
    view.aspect = static_cast<float>(width) / static_cast<float>(height);
    view.sin1 = correctSin(pose.angle[0]);
    view.cos1 = correctCos(pose.angle[0]);
    // Compared by bits, so 0.0 against -0.0 takes the computed branch.
    if (bitsOf(pose.angle[1]) == bitsOf(pose.angle[0])) {  // the fixed path: one angle, worked out once
        view.sin2 = view.sin1;
        view.cos2 = view.cos1;
    } else {
        view.sin2 = correctSin(pose.angle[1]);
        view.cos2 = correctCos(pose.angle[1]);
    }
    for (int k = 0; k < 3; ++k) view.camera[k] = pose.position[k];
    view.singleAxis = pose.singleAxis;
    view.rays = nullptr;
    return view;
}

float eyeRayU(int c, int width, const FrameView& view) {
    // With width 800 and height 400 (aspect 2), column 0 gives -1, column 400 gives 1 and column
    // 799 gives 2.995; the step follows height, not width.
    return static_cast<float>(c) * view.aspect * 2.0f / static_cast<float>(width) - 1.0f;
}

void eyeRayDirection(float u, float v, const FrameView& view, float dir[3]) {
    // Normalises (u, v, 1); at u = v = 0 the unrotated ray is (0, 0, 1).
    const float inv = 1.0f / std::sqrt((u * u + v * v) + 1.0f);
    rotateEyeRay(u * inv, inv * v, inv, view, dir);
}

void rotateEyeRay(float w0, float w1, float w2, const FrameView& view, float dir[3]) {
    // Two plane rotations: the first angle's mixes components 2 and 0, the second's then
    // component 1 with the first's result.
    const float A = w2 * view.cos1 - w0 * view.sin1;
    const float B = w2 * view.sin1 + w0 * view.cos1;
    const float C = w1 * view.cos2 - A * view.sin2;
    const float D = A * view.cos2 + w1 * view.sin2;
    dir[0] = D;
    dir[1] = B;
    dir[2] = C;
}

uint32_t shadePixel(int c, float v, int width, const FrameView& view) {
    float dir[3];
    eyeRayDirection(eyeRayU(c, width, view), v, view, dir);
    return shadeRay(dir, view);
}

uint32_t shadeRay(const float dir[3], const FrameView& view) {
    const float D = dir[0], B = dir[1], C = dir[2];
    const TraversalResult r = traverseRay(view.camera, dir, view.singleAxis);
    // Every channel gets the same G plus a tenth of its direction component; exitParam 0.5 and
    // distance 1 give G 0.5.
    const float G = (r.exitParam * 0.4f + 0.3f) * r.distance;
    return packColour(clampChannel(D * 0.1f + G), clampChannel(B * 0.1f + G),
                      clampChannel(C * 0.1f + G));
}

void shadeRowColumns(int row, int blendEnabled, float v, const FrameView& view, PixelBuffer pixels,
                     int width) {
    if (width < 1) return;
    // Widened before multiplying so row times width cannot overflow int on large frames.
    uint32_t* const line = pixels + static_cast<int64_t>(row) * width;
#pragma omp for schedule(dynamic, 1)
    for (int c = 0; c < width; ++c) {
        const uint32_t packed = shadePixel(c, v, width, view);
        line[c] = blendEnabled ? blendPixel(line[c], packed) : packed;
    }
}

namespace {

// A camera of a table: its pixels' directions come from it, and those outside the picture
// are black.
void shadeTableRowColumns(int row, int blendEnabled, const FrameView& view, PixelBuffer pixels, int width) {
    uint32_t* const line = pixels + static_cast<int64_t>(row) * width;
#pragma omp for schedule(dynamic, 1)
    for (int c = 0; c < width; ++c) {
        float w[3];
        // Out-of-picture pixels are written black even when blending.
        if (!eyeRayFromTable(*view.rays, c, row, w)) {
            line[c] = 0;
            continue;
        }
        float dir[3];
        rotateEyeRay(w[0], w[1], w[2], view, dir);
        const uint32_t packed = shadeRay(dir, view);
        line[c] = blendEnabled ? blendPixel(line[c], packed) : packed;
    }
}

}  // namespace

void shadeFramePlain(const FrameJob& job, FrameWorkspace& workspace) {
    // Unused where there is no OpenMP (the browser build): the rows run on the one thread.
    [[maybe_unused]] const int threads = renderThreads(workspace);
    if (job.view.rays) {
        for (int row = job.firstRow; row < job.endRow; ++row) {
#pragma omp parallel num_threads(threads)
            shadeTableRowColumns(row, job.blendEnabled, job.view, job.pixels, job.width);
        }
        return;
    }
    const float vstep = 2.0f / static_cast<float>(job.height);
    float v = -1.0f;
    // Starts at row 0 even when firstRow is later, so each row's v comes from the same chain of
    // additions a whole-frame draw makes; earlier rows only advance v.
    for (int row = 0; row < job.endRow; ++row) {
        if (row >= job.firstRow) {
#pragma omp parallel num_threads(threads)
            shadeRowColumns(row, job.blendEnabled, v, job.view, job.pixels, job.width);
        }
        v = v + vstep;  // accumulated, not row * vstep: the rounding differs
    }
}
