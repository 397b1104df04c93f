// The fast frame path: eye rays, traversal, shading, packing and the temporal blend in
// SIMD, compiled once per Highway target and picked at run time. Every lane does the
// arithmetic of shadePixel and traverseSponge in the order they do it, so the pixels are
// those of the plain path; only the grouping of the work differs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/fast_kernels.h"
#include "render/fast_path.h"
#include "render/shade_row.h"

#ifndef SPONGE_RENDER_SHADE_SIMD_ONCE_
#define SPONGE_RENDER_SHADE_SIMD_ONCE_
namespace sponge {

// A frame job with the coordinate tables the fast path works from.
struct FastFrame {
    const FrameJob& job;
    const float* rowV;     // v of every row, accumulated row by row as the plain path does
    const float* columnU;  // eyeRayU of every column, then COLUMN_PAD readable entries
};

// Entries past the last column of FastFrame::columnU: whole vectors are loaded.
constexpr size_t COLUMN_PAD = 64;

}  // namespace sponge
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/shade_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include "hwy/highway.h"
#include "render/simd_convert-inl.h"
#include "render/traverse_simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace sponge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VU = hn::Vec<DU>;

constexpr size_t CHUNK = FAST_CHUNK_PIXELS;
// Room past the last entry for whole-vector loads and stores and the scratch slot;
// two vectors, so that every row of a two-dimensional array stays vector-aligned.
constexpr size_t PAD = 2 * hn::MaxLanes(DF());

HWY_INLINE VF ClampChannel(DF df, VF x) {
    const VF one = hn::Set(df, 1.0f);
    const VF zero = hn::Zero(df);
    // A NaN fails both tests and passes through, as in the plain path.
    return hn::IfThenElse(hn::Gt(x, one), one, hn::IfThenElse(hn::Gt(zero, x), zero, x));
}

// trunc(channel x 255), NaN giving 0. The plain path forms the product in double precision;
// for every float in [0, 1], all a clamped channel can be, the single-precision product
// truncates to the same byte (the tests check each one), and it is one multiply and one
// conversion where widening to double and back was a dozen operations.
HWY_INLINE VU ChannelBytes(DF df, VF x) {
    const DU du;
    x = hn::IfThenZeroElse(hn::IsNaN(x), x);
    return hn::BitCast(du, TruncToInt32(df, hn::Mul(x, hn::Set(df, 255.0f))));
}

HWY_INLINE VU PackBytes(DU du, VU r, VU g, VU b) {
    (void)du;
    return hn::Or(hn::Or(hn::ShiftLeft<16>(r), hn::ShiftLeft<8>(g)), b);
}

// blendPixel: per colour byte (old x wOld + new x wNew) >> 8, bits 24-31 from old.
HWY_INLINE VU BlendBytes(DU du, VU old, VU r, VU g, VU b) {
    const VU ff = hn::Set(du, 0xFFu);
    const VU oldR = hn::And(hn::ShiftRight<16>(old), ff);
    const VU oldG = hn::And(hn::ShiftRight<8>(old), ff);
    const VU oldB = hn::And(old, ff);
    const VU mixR = hn::ShiftRight<8>(hn::Add(hn::Mul(oldR, hn::Set(du, 230u)), hn::Mul(r, hn::Set(du, 26u))));
    const VU mixG = hn::ShiftRight<8>(hn::Add(hn::Mul(oldG, hn::Set(du, 210u)), hn::Mul(g, hn::Set(du, 46u))));
    const VU mixB = hn::ShiftRight<8>(hn::Add(hn::Mul(oldB, hn::Set(du, 180u)), hn::Mul(b, hn::Set(du, 76u))));
    return hn::Or(hn::And(old, hn::Set(du, 0xFF000000u)), PackBytes(du, mixR, mixG, mixB));
}

// The view's turn of rotateEyeRay, its sines and cosines broadcast (vectors cannot be members
// of a struct on every target: SVE's have no size).
HWY_INLINE void StoreTurned(DF df, VF cos1, VF sin1, VF cos2, VF sin2, VF w0, VF w1, VF w2, float* const out[3],
                            size_t at) {
    const VF A = hn::Sub(hn::Mul(w2, cos1), hn::Mul(w0, sin1));
    const VF B = hn::Add(hn::Mul(w2, sin1), hn::Mul(w0, cos1));
    const VF C = hn::Sub(hn::Mul(w1, cos2), hn::Mul(A, sin2));
    const VF D = hn::Add(hn::Mul(A, cos2), hn::Mul(w1, sin2));
    hn::StoreU(D, df, out[0] + at);
    hn::StoreU(B, df, out[1] + at);
    hn::StoreU(C, df, out[2] + at);
}

// The rotated unit eye rays of columns c0..c1-1 of a row, written from out[.][0] on
// (whole vectors: up to a vector past the end is written too).
void PerspectiveRays(const FastFrame& frame, float v, int c0, int c1, float* const out[3]) {
    const DF df;
    const size_t N = hn::Lanes(df);
    const VF one = hn::Set(df, 1.0f);
    const VF vv = hn::Set(df, v * v);
    const VF vs = hn::Set(df, v);
    const VF cos1 = hn::Set(df, frame.job.view.cos1), sin1 = hn::Set(df, frame.job.view.sin1);
    const VF cos2 = hn::Set(df, frame.job.view.cos2), sin2 = hn::Set(df, frame.job.view.sin2);
    for (int c = c0; c < c1; c += static_cast<int>(N)) {
        const VF u = hn::LoadU(df, frame.columnU + c);
        const VF inv = hn::Div(one, hn::Sqrt(hn::Add(hn::Add(hn::Mul(u, u), vv), one)));
        StoreTurned(df, cos1, sin1, cos2, sin2, hn::Mul(u, inv), hn::Mul(inv, vs), inv, out, static_cast<size_t>(c - c0));
    }
}

// The same for an equirect eye, from its table: eyeRayFromTable, then the view's turn.
void EquirectRays(const FastFrame& frame, int row, int c0, int c1, float* const out[3]) {
    const DF df;
    const size_t N = hn::Lanes(df);
    const EyeRays& rays = *frame.job.view.rays;
    const VF cosLatitude = hn::Set(df, rays.cosLatitude[static_cast<size_t>(row)]);
    const VF sinLatitude = hn::Set(df, rays.sinLatitude[static_cast<size_t>(row)]);
    const VF cos1 = hn::Set(df, frame.job.view.cos1), sin1 = hn::Set(df, frame.job.view.sin1);
    const VF cos2 = hn::Set(df, frame.job.view.cos2), sin2 = hn::Set(df, frame.job.view.sin2);
    for (int c = c0; c < c1; c += static_cast<int>(N)) {
        const VF w0 = hn::Mul(cosLatitude, hn::LoadU(df, rays.sinLongitude.data() + c));
        const VF w2 = hn::Mul(cosLatitude, hn::LoadU(df, rays.cosLongitude.data() + c));
        StoreTurned(df, cos1, sin1, cos2, sin2, w0, sinLatitude, w2, out, static_cast<size_t>(c - c0));
    }
}

// The same for columns c0..c1-1 of a fisheye row, all inside the circle. The table holds a
// quarter of the eye; the row's entries are unfolded into scratch first.
void FisheyeRays(const FastFrame& frame, int row, int c0, int c1, float* const out[3]) {
    const DF df;
    const size_t N = hn::Lanes(df);
    const EyeRays& rays = *frame.job.view.rays;
    alignas(64) float scale[CHUNK + PAD];
    alignas(64) float axial[CHUNK + PAD];
    const size_t quarterRow = static_cast<size_t>(foldedIndex(row, rays.height)) * static_cast<size_t>(rays.half);
    for (int c = c0; c < c1; ++c) {
        const size_t at = quarterRow + static_cast<size_t>(foldedIndex(c, rays.width));
        scale[c - c0] = rays.scale[at];
        axial[c - c0] = rays.axial[at];
    }
    std::fill(scale + (c1 - c0), scale + (c1 - c0) + N, 0.0f);
    std::fill(axial + (c1 - c0), axial + (c1 - c0) + N, 0.0f);
    const VF y = hn::Set(df, rays.across[static_cast<size_t>(row)]);
    const VF cos1 = hn::Set(df, frame.job.view.cos1), sin1 = hn::Set(df, frame.job.view.sin1);
    const VF cos2 = hn::Set(df, frame.job.view.cos2), sin2 = hn::Set(df, frame.job.view.sin2);
    for (int c = c0; c < c1; c += static_cast<int>(N)) {
        const size_t at = static_cast<size_t>(c - c0);
        const VF s = hn::Load(df, scale + at);
        StoreTurned(df, cos1, sin1, cos2, sin2, hn::Mul(hn::LoadU(df, rays.across.data() + c), s), hn::Mul(y, s),
                    hn::Load(df, axial + at), out, at);
    }
}

// Rays of a chunk: consecutive rays for consecutive pixels from `pixel` on (relative to the
// chunk's first pixel), `count` of them, from ray `ray` of the chunk's queue on.
struct RaySpan {
    size_t pixel;
    size_t ray;
    size_t count;
};

// Pixels begin..end-1 of the frame (row-major), at most CHUNK of them.
void ShadeChunk(const FastFrame& frame, int64_t begin, int64_t end) {
    const FrameJob& f = frame.job;
    const DF df;
    const DU du;
    const size_t N = hn::Lanes(df);

    alignas(64) float dir[3][CHUNK + PAD];
    alignas(64) float distance[CHUNK + PAD];
    alignas(64) float exitParam[CHUNK + PAD];
    float* const dirs[3] = {dir[0], dir[1], dir[2]};
    uint32_t* const target = f.pixels + begin;

    // Pixels outside a fisheye's circle get no ray: they are black.
    const EyeRays* const rays = f.view.rays;
    RaySpan spans[CHUNK];
    size_t spanCount = 0;
    size_t n = 0;  // rays
    for (int64_t at = begin; at < end;) {
        const int row = static_cast<int>(at / f.width);
        const int c0 = static_cast<int>(at - static_cast<int64_t>(row) * f.width);
        const int c1 = static_cast<int>(std::min<int64_t>(f.width, c0 + (end - at)));
        int first = c0, last = c1;
        if (rays) {
            int inFirst, inEnd;
            insideColumns(*rays, row, &inFirst, &inEnd);
            first = std::min(std::max(c0, inFirst), c1);
            last = std::max(std::min(c1, inEnd), first);
            uint32_t* const line = target + (at - begin) - c0;
            std::fill(line + c0, line + first, 0u);
            std::fill(line + last, line + c1, 0u);
        }
        if (first < last) {
            float* const out[3] = {dir[0] + n, dir[1] + n, dir[2] + n};
            if (!rays) {
                PerspectiveRays(frame, frame.rowV[row], first, last, out);
            } else if (rays->projection == Projection::Equirect) {
                EquirectRays(frame, row, first, last, out);
            } else {
                FisheyeRays(frame, row, first, last, out);
            }
            const size_t pixel = static_cast<size_t>(at - begin) + static_cast<size_t>(first - c0);
            const size_t count = static_cast<size_t>(last - first);
            RaySpan* const previous = spanCount ? &spans[spanCount - 1] : nullptr;
            if (previous && previous->pixel + previous->count == pixel) {
                previous->count += count;  // rays that follow on from the row before
            } else {
                spans[spanCount++] = {pixel, n, count};
            }
            n += count;
        }
        at += c1 - c0;
    }
    // Refills load whole vectors past the last ray; keep what they see defined.
    for (size_t k = 0; k < 3; ++k) std::fill(dir[k] + n, dir[k] + n + PAD, 1.0f);
    std::fill(distance + n, distance + n + PAD, 0.0f);
    std::fill(exitParam + n, exitParam + n + PAD, 0.0f);

    RayQueue q;
    for (size_t k = 0; k < 3; ++k) {
        q.dir[k] = dirs[k];
        q.origin[k] = nullptr;
        q.sharedOrigin[k] = f.view.camera[k];
    }
    q.count = static_cast<int32_t>(n);
    q.distance = distance;
    q.exitParam = exitParam;
    if (f.view.singleAxis != 0) {
        TraceRayQueue<true, true>(q);
    } else {
        TraceRayQueue<false, true>(q);
    }

    const VF k01 = hn::Set(df, 0.1f);
    const VF k04 = hn::Set(df, 0.4f);
    const VF k03 = hn::Set(df, 0.3f);
    for (size_t k = 0; k < spanCount; ++k) {
        const RaySpan& span = spans[k];
        uint32_t* const pixels = target + span.pixel;
        for (size_t i = 0; i < span.count; i += N) {
            const size_t ray = span.ray + i;
            const VF D = hn::LoadU(df, dir[0] + ray);
            const VF B = hn::LoadU(df, dir[1] + ray);
            const VF C = hn::LoadU(df, dir[2] + ray);
            const VF G = hn::Mul(hn::Add(hn::Mul(hn::LoadU(df, exitParam + ray), k04), k03),
                                 hn::LoadU(df, distance + ray));
            const VU r = ChannelBytes(df, ClampChannel(df, hn::Add(hn::Mul(D, k01), G)));
            const VU g = ChannelBytes(df, ClampChannel(df, hn::Add(hn::Mul(B, k01), G)));
            const VU b = ChannelBytes(df, ClampChannel(df, hn::Add(hn::Mul(C, k01), G)));
            const size_t m = std::min(N, span.count - i);
            if (m == N) {
                const VU px = f.blendEnabled ? BlendBytes(du, hn::LoadU(du, pixels + i), r, g, b)
                                             : PackBytes(du, r, g, b);
                hn::StoreU(px, du, pixels + i);
            } else {
                // The pixels past the span are another span's or another thread's: go through
                // a copy.
                alignas(64) uint32_t part[hn::MaxLanes(DU())] = {};
                std::memcpy(part, pixels + i, m * sizeof(uint32_t));
                const VU px = f.blendEnabled ? BlendBytes(du, hn::Load(du, part), r, g, b)
                                             : PackBytes(du, r, g, b);
                hn::Store(px, du, part);
                std::memcpy(pixels + i, part, m * sizeof(uint32_t));
            }
        }
    }
}

// Rays from their own origins, or, when shared is given, all from that one (as a frame's are).
void TraceRays(size_t n, const float* const origin[3], const float* shared, const float* const dir[3],
               int32_t singleAxis, float* distanceOut, float* exitParamOut) {
    alignas(64) float o[3][CHUNK + PAD];
    alignas(64) float d[3][CHUNK + PAD];
    alignas(64) float distance[CHUNK + PAD];
    alignas(64) float exitParam[CHUNK + PAD];
    for (size_t begin = 0; begin < n; begin += CHUNK) {
        const size_t m = std::min(CHUNK, n - begin);
        RayQueue q;
        for (size_t k = 0; k < 3; ++k) {
            if (!shared) {
                std::fill(o[k], o[k] + CHUNK + PAD, 0.0f);
                std::copy(origin[k] + begin, origin[k] + begin + m, o[k]);
            }
            std::fill(d[k], d[k] + CHUNK + PAD, 1.0f);
            std::copy(dir[k] + begin, dir[k] + begin + m, d[k]);
            q.dir[k] = d[k];
            q.origin[k] = o[k];
            q.sharedOrigin[k] = shared ? shared[k] : 0.0f;
        }
        if (shared) {
            // The first steps go there, and refills load whole vectors of them.
            std::fill(distance, distance + CHUNK + PAD, 0.0f);
            std::fill(exitParam, exitParam + CHUNK + PAD, 0.0f);
        }
        q.count = static_cast<int32_t>(m);
        q.distance = distance;
        q.exitParam = exitParam;
        if (shared) {
            if (singleAxis != 0) {
                TraceRayQueue<true, true>(q);
            } else {
                TraceRayQueue<false, true>(q);
            }
        } else if (singleAxis != 0) {
            TraceRayQueue<true, false>(q);
        } else {
            TraceRayQueue<false, false>(q);
        }
        std::copy(distance, distance + m, distanceOut + begin);
        std::copy(exitParam, exitParam + m, exitParamOut + begin);
    }
}

void PackColours(size_t n, const float* red, const float* green, const float* blue, uint32_t* packed) {
    const DF df;
    const DU du;
    const size_t N = hn::Lanes(df);
    alignas(64) float part[3][hn::MaxLanes(DF())];
    alignas(64) uint32_t out[hn::MaxLanes(DU())];
    for (size_t i = 0; i < n; i += N) {
        const size_t m = std::min(N, n - i);
        for (size_t k = 0; k < N; ++k) {
            part[0][k] = k < m ? red[i + k] : 0.0f;
            part[1][k] = k < m ? green[i + k] : 0.0f;
            part[2][k] = k < m ? blue[i + k] : 0.0f;
        }
        hn::Store(PackBytes(du, ChannelBytes(df, hn::Load(df, part[0])), ChannelBytes(df, hn::Load(df, part[1])),
                            ChannelBytes(df, hn::Load(df, part[2]))),
                  du, out);
        std::copy(out, out + m, packed + i);
    }
}

void TruncateFloats(size_t n, const float* in, int32_t* out) {
    const DF df;
    const DI di;
    const size_t N = hn::Lanes(df);
    alignas(64) float part[hn::MaxLanes(DF())];
    alignas(64) int32_t result[hn::MaxLanes(DI())];
    for (size_t i = 0; i < n; i += N) {
        const size_t m = std::min(N, n - i);
        for (size_t k = 0; k < N; ++k) part[k] = k < m ? in[i + k] : 0.0f;
        hn::Store(TruncToInt32(df, hn::Load(df, part)), di, result);
        std::copy(result, result + m, out + i);
    }
}

int64_t CurrentTarget() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace sponge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sponge {
HWY_EXPORT(ShadeChunk);
HWY_EXPORT(TraceRays);
HWY_EXPORT(PackColours);
HWY_EXPORT(TruncateFloats);
HWY_EXPORT(CurrentTarget);
}  // namespace sponge

// The dispatch goes through `using namespace`: with a single target compiled (the browser
// build) Highway names the function relative to the scope the call is made in.
void shadeFrameFast(const FrameJob& job, FrameWorkspace& workspace) {
    if (job.width < 1 || job.endRow <= job.firstRow) return;
    // The same v sequence as the plain path, worked out before the frame is handed out, and
    // the u of every column, the same in every row.
    const size_t rows = static_cast<size_t>(job.height);
    const size_t columns = static_cast<size_t>(job.width) + sponge::COLUMN_PAD;
    if (workspace.rowV.size() < rows) workspace.rowV.resize(rows);
    if (workspace.columnU.size() < columns) workspace.columnU.resize(columns);
    const float vstep = 2.0f / static_cast<float>(job.height);
    float v = -1.0f;
    for (size_t row = 0; row < rows; ++row) {
        workspace.rowV[row] = v;
        v = v + vstep;
    }
    for (int c = 0; c < job.width; ++c) workspace.columnU[static_cast<size_t>(c)] = eyeRayU(c, job.width, job.view);
    const sponge::FastFrame frame{job, workspace.rowV.data(), workspace.columnU.data()};

    const int threads = renderThreads(workspace);
    if (!workspace.team || workspace.team->wanted() != threads) workspace.team = std::make_unique<WorkerTeam>(threads);
    // One job for the job's rows; rays vary in cost from 1 to 50 iterations, so the chunks
    // go to whichever thread is free.
    const int64_t first = static_cast<int64_t>(job.width) * job.firstRow;
    const int64_t end = static_cast<int64_t>(job.width) * job.endRow;
    struct Chunks {
        const sponge::FastFrame& frame;
        int64_t first, end;
    } chunks{frame, first, end};
    workspace.team->run((end - first + FAST_CHUNK_PIXELS - 1) / FAST_CHUNK_PIXELS, [](void* context, int64_t k) {
        const Chunks& c = *static_cast<const Chunks*>(context);
        const int64_t begin = c.first + k * FAST_CHUNK_PIXELS;
        using namespace sponge;
        HWY_DYNAMIC_DISPATCH(ShadeChunk)(c.frame, begin, std::min(c.end, begin + FAST_CHUNK_PIXELS));
    }, &chunks);
}

void traceRaysFast(size_t n, const float* const origin[3], const float* const dir[3], int32_t singleAxis,
                   float* distance, float* exitParam) {
    using namespace sponge;
    HWY_DYNAMIC_DISPATCH(TraceRays)(n, origin, nullptr, dir, singleAxis, distance, exitParam);
}

void traceRaysFromFast(size_t n, const float origin[3], const float* const dir[3], int32_t singleAxis,
                       float* distance, float* exitParam) {
    using namespace sponge;
    HWY_DYNAMIC_DISPATCH(TraceRays)(n, nullptr, origin, dir, singleAxis, distance, exitParam);
}

void packColoursFast(size_t n, const float* red, const float* green, const float* blue, uint32_t* packed) {
    using namespace sponge;
    HWY_DYNAMIC_DISPATCH(PackColours)(n, red, green, blue, packed);
}

void truncateFloatsFast(size_t n, const float* in, int32_t* out) {
    using namespace sponge;
    HWY_DYNAMIC_DISPATCH(TruncateFloats)(n, in, out);
}

const char* fastTargetName() {
    using namespace sponge;
    return hwy::TargetName(HWY_DYNAMIC_DISPATCH(CurrentTarget)());
}
#endif  // HWY_ONCE
