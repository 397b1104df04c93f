/*
 * Renders a run the way the programs draw frames. renderRun builds an animation from the run's raw
 * range, clock, flight and camera, then draws each request into one padded buffer with a shared
 * workspace, copying the buffer out after every frame. renderLast keeps only the final frame's
 * slice. ThreadCount swaps OpenMP's thread count for its lifetime.
 */
#include "tests/frame_support.h"

#include <omp.h>

#include <cstring>

#include "render/animation.h"
#include "render/float_bits.h"
#include "render/frame_step.h"
#include "render/pixel_storage.h"

std::vector<uint32_t> renderRun(const FrameRun& run, const std::vector<uint32_t>& start) {
    // Pixel count as size_t, so the later size * frames product is not computed in int.
    const size_t size = static_cast<size_t>(run.width) * static_cast<size_t>(run.height);
    // Aligned and padded as a host's buffer is.
    const PixelStorage buffer = allocatePixels(run.width, run.height);
    // start, when given, must hold at least size pixels.
    if (!start.empty()) std::memcpy(buffer.get(), start.data(), size * sizeof(uint32_t));
    Animation animation = fixedPathAnimation(run.raw.first, run.raw.last);
    // Clock, flight and camera are set before the first request, overriding what
    // fixedPathAnimation made.
    animation.clock = run.startClock;
    animation.flight = run.flight;
    animation.camera = run.camera;
    FrameWorkspace workspace;
    const RenderSetup setup{run.filter, run.path, &workspace};
    std::vector<uint32_t> frames;
    frames.reserve(size * static_cast<size_t>(run.frames));
    for (int i = 0; i < run.frames; ++i) {
        // The buffer is never cleared between frames, so each draw starts from the previous
        // frame's pixels.
        drawFrame(nextFrame(&animation, FrameInput{}), setup, buffer.get(), run.width, run.height);
        frames.insert(frames.end(), buffer.get(), buffer.get() + size);
    }
    return frames;
}

std::vector<uint32_t> renderLast(const FrameRun& run, const std::vector<uint32_t>& start) {
    std::vector<uint32_t> frames = renderRun(run, start);
    const size_t size = static_cast<size_t>(run.width) * static_cast<size_t>(run.height);
    // The last size pixels. For example, at 240x180 and 3 frames, this is elements 86400 to
    // 129599.
    return std::vector<uint32_t>(frames.end() - static_cast<std::ptrdiff_t>(size), frames.end());
}

bool samePose(const CameraPose& a, const CameraPose& b) {
    for (int k = 0; k < 3; ++k) {
        if (bitsOf(a.position[k]) != bitsOf(b.position[k])) return false;
    }
    return bitsOf(a.angle[0]) == bitsOf(b.angle[0]) && bitsOf(a.angle[1]) == bitsOf(b.angle[1]) &&
           a.singleAxis == b.singleAxis;
}

// The old count is read before the new one is set, so the destructor can restore it.
ThreadCount::ThreadCount(int threads) : saved_(omp_get_max_threads()) { omp_set_num_threads(threads); }

ThreadCount::~ThreadCount() { omp_set_num_threads(saved_); }
