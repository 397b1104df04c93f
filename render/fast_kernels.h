// The fast path's kernels one at a time, for the identity tests (each against its plain
// counterpart, on every target) and the benchmark. Frames go through shadeFrameFast.
#pragma once

#include <cstddef>
#include <cstdint>

// traverseRay for n rays at once: distance[i] and exitParam[i] are what
// traverseRay(origin[.][i], dir[.][i], singleAxis) returns.
void traceRaysFast(size_t n, const float* const origin[3], const float* const dir[3], int32_t singleAxis,
                   float* distance, float* exitParam);

// The same for rays that all start at one origin, traced as a frame traces its eye rays.
void traceRaysFromFast(size_t n, const float origin[3], const float* const dir[3], int32_t singleAxis,
                       float* distance, float* exitParam);

// packColour for n channel triples (each value in [0, 1] or NaN).
void packColoursFast(size_t n, const float* red, const float* green, const float* blue,
                     uint32_t* packed);

// The SIMD paths' float-to-int32 truncation (truncToInt32's semantics) for n values.
void truncateFloatsFast(size_t n, const float* in, int32_t* out);
