// The lattice traversal for a queue of rays, one ray per SIMD lane. Per-target header.
//
// Rays take 1 to 50 iterations, so a packet of fixed rays would run as long as its
// slowest one. Instead every lane works through a shared queue: when its ray stops, the
// lane is frozen, and once enough lanes are frozen their results are written out and
// they take the next rays from the queue. Every lane gives exactly traverseSponge's results;
// its arithmetic is rearranged only where that is exact (see TraceRayQueue), and only
// which ray sits in which lane changes.
#if defined(SPONGE_RENDER_TRAVERSE_SIMD_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SPONGE_RENDER_TRAVERSE_SIMD_INL_H_
#undef SPONGE_RENDER_TRAVERSE_SIMD_INL_H_
#else
#define SPONGE_RENDER_TRAVERSE_SIMD_INL_H_
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "hwy/highway.h"
#include "render/simd_lanes-inl.h"
#include "render/traverse.h"

HWY_BEFORE_NAMESPACE();
namespace sponge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Rays of one queue. Direction (and, unless the origin is shared, origin) arrays must
// be readable for count + the lane count entries: refills load whole vectors. The
// result arrays receive index count as a scratch slot for lanes with nothing to write; with a
// shared origin they are as long as the direction arrays, and carry each ray's first step
// until it is taken into a lane.
struct RayQueue {
    const float* dir[3];
    const float* origin[3];  // per ray; ignored when the origin is shared
    float sharedOrigin[3];
    int32_t count;
    float* distance;
    float* exitParam;
};

// Freed lanes are refilled once enough of them are waiting: a refill costs about as much as
// a traversal step, so waiting for a few keeps both the refill cost and the idle lanes
// small. Half a vector measured best on 16 lanes (3/8 and 5/8 the same), five of eight on
// eight (four and six slower).
constexpr size_t refillBatch(size_t lanes) { return lanes == 8 ? 5 : lanes < 2 ? 1 : lanes / 2; }

// A lane's depth is how many levels below the top its cell lies. A cell's size (traverseSponge's
// h) is 1 at the top and at each level a third of the one above, rounded as traverseSponge rounds
// it, so the depth gives it: CELL_SIZES. A lane goes no deeper once the size is not above 0.003,
// at FROZEN_DEPTH, which also marks a lane with nothing to do. The table is as long as the widest
// vector, which loads it whole.
struct CellSizes {
    alignas(64) float size[32];
    int32_t frozenDepth;
};
constexpr CellSizes cellSizes() {
    CellSizes c{};
    c.size[0] = 1.0f;
    for (int k = 1; k < 8; ++k) c.size[k] = c.size[k - 1] * 0.33333334f;
    while (c.size[c.frozenDepth] > 0.003f) ++c.frozenDepth;
    return c;
}
inline constexpr CellSizes CELL_SIZES = cellSizes();
constexpr int32_t FROZEN_DEPTH = CELL_SIZES.frozenDepth;
static_assert(FROZEN_DEPTH < 8, "every depth a lane reaches has its size in the table");
// Within a tick, flags beside the depth. Either makes the depth greater than FROZEN_DEPTH, so
// that the lane goes down no further; a lane gets at most one of them.
constexpr int32_t BUDGET_SPENT = 64;  // its iterations ran out before this level
constexpr int32_t EMPTY_FOUND = 1 << 23;  // its cell is empty: it steps (see MarkEmptyCells)
constexpr int32_t DEPTH_BITS = 63;

// The cell size at each lane's depth (0 to 7).
template <class DF>
HWY_INLINE hn::Vec<DF> CellSize(DF df, hn::Vec<hn::RebindToSigned<DF>> depth) {
    const hn::RebindToSigned<DF> di;
    const size_t N = hn::Lanes(df);
    if (N >= 8) return LookupLanes(hn::Load(df, CELL_SIZES.size), LaneIndices(df, depth));
    if (N >= 4) {
        // Two tables of four.
        const auto index = LaneIndices(df, hn::And(depth, hn::Set(di, 3)));
        const hn::Vec<DF> low = LookupLanes(hn::Load(df, CELL_SIZES.size), index);
        const hn::Vec<DF> high = LookupLanes(hn::Load(df, CELL_SIZES.size + 4), index);
        return hn::IfThenElse(hn::RebindMask(df, hn::Lt(depth, hn::Set(di, 4))), low, high);
    }
    alignas(64) int32_t at[hn::MaxLanes(DF())];
    alignas(64) float size[hn::MaxLanes(DF())];
    hn::Store(depth, di, at);
    for (size_t j = 0; j < N; ++j) size[j] = CELL_SIZES.size[at[j]];
    return hn::Load(df, size);
}

// Vectors of rays stepped side by side: three measured best on AVX2 (two and four up to 5 %
// slower).
constexpr int LANE_GROUPS = 3;

// Levels examined by a lane before the group's steps: a step costs about as much as two levels,
// and a lane that finds an empty cell idles for the rest of them. Three measured best on
// AVX3_DL (+15 % over one), AVX2 (the same) and WebAssembly (+11 %); two and four were slower.
constexpr int LEVELS = 3;

// "a when b > a, else b": traverseSponge's choice of the smaller exit candidate, where a
// false comparison (NaN included) and equal values (signed zeros included) give b. The
// x86 minimum instruction is defined as exactly that; Highway's Min elsewhere is not.
template <class DF>
HWY_INLINE hn::Vec<DF> KeepSmaller(DF df, hn::Vec<DF> a, hn::Vec<DF> b) {
#if HWY_ARCH_X86 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    (void)df;
    return hn::Min(a, b);
#elif HWY_TARGET == HWY_WASM
    // pmin(x, y) is "y when y < x, else x", one x86 minimum instruction where a compare and a
    // select are two to four.
    (void)df;
    return hn::Vec<DF>{wasm_f32x4_pmin(b.raw, a.raw)};
#else
    (void)df;
    return hn::IfThenElse(hn::Gt(b, a), a, b);
#endif
}

// traverseSponge's exit parameter t of a cell: the smallest of the axes' candidates (see
// KeepSmaller), or in the single-axis phase the first alone. candidate(k, g) is axis k's
// (b - g) / d, with b 1 where d > 0, else 0, and g = |f - digit|, which is the fraction
// f - digit itself.
template <bool SINGLE_AXIS, class DF, class Candidate>
HWY_INLINE hn::Vec<DF> ExitParameter(DF df, hn::Vec<DF> fraction0, hn::Vec<DF> fraction1, hn::Vec<DF> fraction2,
                                     Candidate candidate) {
    if constexpr (SINGLE_AXIS) {
        (void)df, (void)fraction1, (void)fraction2;
        return candidate(0, fraction0);
    } else {
        return KeepSmaller(df, KeepSmaller(df, candidate(0, fraction0), candidate(1, fraction1)),
                           candidate(2, fraction2));
    }
}

// depth with EMPTY_FOUND set in the lanes of active whose cell is empty: at least two of the
// digits (0, 1 or 2 as floats) are 1. Of those values only 1.0f has bit 23 set, the bit of
// EMPTY_FOUND, so the flag is the bitwise majority of the three digits, kept to that bit.
template <class DF>
HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> MarkEmptyCells(DF df, hn::Mask<DF> active, hn::Vec<DF> digit0,
                                                          hn::Vec<DF> digit1, hn::Vec<DF> digit2,
                                                          hn::Vec<hn::RebindToSigned<DF>> depth) {
    static_assert((0x3F800000 & EMPTY_FOUND) != 0 && (0x40000000 & EMPTY_FOUND) == 0, "1.0f alone has the bit");
    (void)df;
    const hn::RebindToSigned<DF> di;
    const auto b0 = hn::BitCast(di, digit0);
    const auto b1 = hn::BitCast(di, digit1);
    const auto b2 = hn::BitCast(di, digit2);
#if HWY_TARGET <= HWY_AVX3
    // Two ternary-logic operations: the majority, then depth | (majority & flag) under the mask.
    const __m512i majority = _mm512_ternarylogic_epi32(b0.raw, b1.raw, b2.raw, 0xE8);
    return hn::Vec<hn::RebindToSigned<DF>>{
        _mm512_mask_ternarylogic_epi32(depth.raw, active.raw, majority, _mm512_set1_epi32(EMPTY_FOUND), 0xF8)};
#else
    // Bitwise operations only: no shift or comparison, which would share the arithmetic's ports.
    const auto majority = hn::OrAnd(hn::And(b0, b1), b2, hn::Or(b0, b1));
    const auto flag = hn::And(hn::VecFromMask(di, hn::RebindMask(di, active)), hn::Set(di, EMPTY_FOUND));
    return hn::OrAnd(depth, majority, flag);
#endif
}

// The levels that every ray from one origin goes down alike. A level's digits depend on the
// position alone, so until the first empty cell they are the same for every direction, and a
// ray's first iteration of its own is its first step (see FirstSteps). The same arithmetic as
// a lane's levels (examine, below), from the origin's fractions.
struct SharedStart {
    float fraction[3];
    int32_t depth;   // with EMPTY_FOUND when the last level's cell is empty, else FROZEN_DEPTH
    int32_t levels;  // the levels gone down
};
static_assert(TRAVERSAL_BUDGET > FROZEN_DEPTH, "every ray goes down the shared levels within its budget");
inline SharedStart sharedStart(float fraction0, float fraction1, float fraction2) {
    SharedStart s = {{fraction0, fraction1, fraction2}, 0, 0};
    while (s.levels < FROZEN_DEPTH) {
        ++s.levels;
        int ones = 0;
        for (float& fr : s.fraction) {
            const float f = fr * 3.0f;
            const float digit = std::trunc(f);
            fr = f - digit;
            ones += digit == 1.0f ? 1 : 0;
        }
        if (ones >= 2) {
            s.depth = s.levels | EMPTY_FOUND;
            return s;
        }
    }
    s.depth = FROZEN_DEPTH;
    return s;
}

// The first step of every ray of a queue with a shared origin, from below the levels that all
// its rays go down alike (SharedStart): its length t h + 0.001 to distance and its exit
// parameter t to exitParam, where the ray's lane finds them when it takes the ray and goes on
// from there at the top level, like any ray after a step. Done here in whole vectors, it spares
// each ray a tick in its lane, most of which would go by idle on the shared levels.
template <bool SINGLE_AXIS, class DF>
HWY_INLINE void FirstSteps(DF df, const RayQueue& q, const SharedStart& shared) {
    const size_t N = hn::Lanes(df);
    const hn::Vec<DF> zero = hn::Zero(df), one = hn::Set(df, 1.0f);
    const hn::Vec<DF> h = hn::Set(df, CELL_SIZES.size[shared.levels]);
    const hn::Vec<DF> push = hn::Set(df, 0.001f);
    const hn::Vec<DF> fraction0 = hn::Set(df, shared.fraction[0]), fraction1 = hn::Set(df, shared.fraction[1]),
                      fraction2 = hn::Set(df, shared.fraction[2]);
    for (size_t r = 0; r < static_cast<size_t>(q.count); r += N) {
        const hn::Vec<DF> t =
            ExitParameter<SINGLE_AXIS>(df, fraction0, fraction1, fraction2, [&](int k, hn::Vec<DF> g) HWY_ATTR {
                const hn::Vec<DF> d = hn::LoadU(df, q.dir[k] + r);
                return hn::Div(hn::Sub(hn::IfThenElseZero(hn::Gt(d, zero), one), g), d);
            });
        hn::StoreU(hn::Add(hn::Mul(t, h), push), df, q.distance + r);
        hn::StoreU(t, df, q.exitParam + r);
    }
}

// For vectors of up to 8 lanes, the rank of lane j among the lanes of mask bits (how many
// of them lie below it) for every mask: where there is no vector population count (AVX2
// and below), looking it up is cheaper than counting.
struct LaneRanks {
    uint8_t rank[256][8];
};
constexpr LaneRanks laneRanks() {
    LaneRanks r{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int j = 0; j < 8; ++j) {
            int below = 0;
            for (int k = 0; k < j; ++k) below += (bits >> k) & 1;
            r.rank[bits][j] = static_cast<uint8_t>(below);
        }
    }
    return r;
}
inline constexpr LaneRanks LANE_RANKS = laneRanks();

// Finishes, with the scalar traversal, the rays of the lanes in far, which the vectors cannot
// carry on exactly. Each goes on from the state it has after its last step: at p, restarting
// at the top level, with the exit parameter in exit and the iterations it has left. Its
// result goes to its slot, and the lane is frozen with nothing more to write. Cold: no
// eye ray of a frame gets here unless a direction component is 0.
template <class DF>
HWY_NOINLINE void FinishFarLanes(DF df, hn::Mask<DF> far, float (*p)[hn::MaxLanes(DF())],
                                 const float (*origin)[hn::MaxLanes(DF())], const float (*dir)[hn::MaxLanes(DF())],
                                 const float* exit, const int32_t* iterationsLeft, int32_t* slot, int32_t* depth,
                                 int32_t singleAxis, const RayQueue& q) {
    for (uint32_t bits = MaskBits(df, far); bits != 0; bits &= bits - 1) {
        const int j = __builtin_ctz(bits);
        const int32_t left = iterationsLeft[j];
        if (left <= 0) continue;  // its budget is spent: it stops here like any other lane
        const float start[3] = {origin[0][j], origin[1][j], origin[2][j]};
        const float d[3] = {dir[0][j], dir[1][j], dir[2][j]};
        const TraversalRestart from = {{p[0][j], p[1][j], p[2][j]}, exit[j], left};
        const TraversalResult r = continueTraversal(start, d, from, singleAxis);
        q.distance[slot[j]] = r.distance;
        q.exitParam[slot[j]] = r.exitParam;
        slot[j] = q.count;
        depth[j] = FROZEN_DEPTH;
    }
}

// The lattice traversal for a queue of rays, with the fractions of the coordinates as the
// state from one level to the next.
//
// At every level after the first, traverseSponge's local coordinate is the last level's f, a
// value in [0, 3), and its truncation is the digit found there, so |local - trunc(local)| is
// that f minus its digit: the fraction fr kept per axis. A level is then f = 3 fr, its
// digit trunc(f) and the next fraction f - digit, all exact, with no conversion to and from
// integers. At the first level, the position's own fraction |p| - trunc(|p|) is exact while
// |p| is below 2^31, where traverseSponge's truncation to int32 is exact too; a lane whose
// position reaches that (|p0| + |p1| + |p2| >= 2^31, or NaN) leaves the vector and is
// finished by the scalar traversal from where it stands, as is a ray whose direction is not
// finite (or 2^31 or more).
//
// Only the fractions, the one chain of dependent operations from step to step, and the exit
// parameter stay in registers; position, depth and the budget are in memory, off that chain, so
// that three groups fit in sixteen registers. A lane that does not step moves by d x 0: its
// direction is finite, so its position stays as it is (but for the sign of a zero, which no
// result sees: positions enter results only through |p| and squared differences). The exit
// parameter is blended, not stored under a mask: masked stores are slow on AMD's processors.
template <bool SINGLE_AXIS, bool SHARED_ORIGIN>
HWY_NOINLINE void TraceRayQueue(const RayQueue& q) {
    // At most 32 lanes, so that a lane's bit fits the 32-bit masks and lane ranks below: that
    // is every fixed-size target, and SVE up to 1024-bit vectors; a wider SVE machine (none
    // is built) would use 32 of its lanes.
    using DF = hn::CappedTag<float, 32>;
    using DI = hn::RebindToSigned<DF>;
    using DU = hn::RebindToUnsigned<DF>;
    using VF = hn::Vec<DF>;
    using VI = hn::Vec<DI>;
    using MF = hn::Mask<DF>;
    using MI = hn::Mask<DI>;
    const DF df;
    const DI di;
    const DU du;
    const size_t N = hn::Lanes(df);
    const size_t refillAt = refillBatch(N);
    constexpr size_t MAX_LANES = hn::MaxLanes(DF());
    constexpr int GROUPS = LANE_GROUPS;

    const VF three = hn::Set(df, 3.0f);
    const VI frozenDepth = hn::Set(di, FROZEN_DEPTH);
    const VF one = hn::Set(df, 1.0f);
    const VF zero = hn::Zero(df);
    const VF push = hn::Set(df, 0.001f);
    const VF exactBelow = hn::Set(df, 2147483648.0f);
    const VI scratch = hn::Set(di, q.count);
    static_assert(hn::MaxLanes(DU()) <= 32, "lane ranks are counted in 32-bit masks");
    alignas(64) uint32_t lowerMaskStore[hn::MaxLanes(DU())];
    for (size_t j = 0; j < N; ++j) lowerMaskStore[j] = (1u << j) - 1u;
    const auto lowerMask = hn::Load(du, lowerMaskStore);

    // What of a group of lanes stays in registers from step to step. Scalable vectors (SVE)
    // can be neither members nor array elements, so each is a variable of its own (below)
    // and a group refers to its five. Every lambda that takes a group is inlined by force: one
    // left out of line takes the addresses of the five, and clang (the browser build's compiler)
    // then keeps them in memory throughout.
    struct Fractions {
        VF& fr0;  // of the level about to be examined
        VF& fr1;
        VF& fr2;
        VF& exit;      // the exit parameter of the last step
        MF& running;   // not frozen, as of the start of the step
    };
    alignas(64) float pStore[GROUPS][3][MAX_LANES];
    alignas(64) int32_t depthStore[GROUPS][MAX_LANES];
    alignas(64) float dirStore[GROUPS][3][MAX_LANES];
    alignas(64) float faceStore[GROUPS][3][MAX_LANES];  // 1 when d > 0, else 0
    alignas(64) float originStore[GROUPS][3][MAX_LANES];
    alignas(64) float exitStore[GROUPS][MAX_LANES];
    alignas(64) int32_t leftStore[GROUPS][MAX_LANES];  // iterations left of the budget
    alignas(64) int32_t slotStore[GROUPS][MAX_LANES];  // the queue index of each lane's result

    auto fraction = [](VF x) {
        const VF a = hn::Abs(x);
        return hn::Sub(a, hn::Trunc(a));
    };
    // Lanes whose position is within the exact range (not NaN).
    auto within = [&](VF p0, VF p1, VF p2) {
        return hn::Lt(hn::Add(hn::Add(hn::Abs(p0), hn::Abs(p1)), hn::Abs(p2)), exactBelow);
    };
    // The levels of a shared origin, worked out once, and every ray's first step. An origin
    // beyond the exact range makes every ray the scalar traversal's.
    SharedStart shared{};
    if constexpr (SHARED_ORIGIN) {
        const VF o0 = hn::Set(df, q.sharedOrigin[0]);
        const VF o1 = hn::Set(df, q.sharedOrigin[1]);
        const VF o2 = hn::Set(df, q.sharedOrigin[2]);
        if (!hn::AllTrue(df, within(o0, o1, o2))) {
            const TraversalRestart from = {{q.sharedOrigin[0], q.sharedOrigin[1], q.sharedOrigin[2]}, 0.0f,
                                           TRAVERSAL_BUDGET};
            for (int32_t r = 0; r < q.count; ++r) {
                const float d[3] = {q.dir[0][r], q.dir[1][r], q.dir[2][r]};
                const TraversalResult t = continueTraversal(q.sharedOrigin, d, from, SINGLE_AXIS ? 1 : 0);
                q.distance[r] = t.distance;
                q.exitParam[r] = t.exitParam;
            }
            return;
        }
        shared = sharedStart(hn::GetLane(fraction(o0)), hn::GetLane(fraction(o1)), hn::GetLane(fraction(o2)));
        if (shared.depth == FROZEN_DEPTH) {
            // Inside the solid: every ray stops where it starts, with no step.
            std::fill(q.distance, q.distance + q.count, 0.0f);
            std::fill(q.exitParam, q.exitParam + q.count, 0.0f);
            return;
        }
        FirstSteps<SINGLE_AXIS>(df, q, shared);
    }
    auto finishFar = [&](int i, MF far) {
        FinishFarLanes(df, far, pStore[i], originStore[i], dirStore[i], exitStore[i], leftStore[i], slotStore[i],
                       depthStore[i], SINGLE_AXIS ? 1 : 0, q);
    };

    // Every lane starts frozen with nothing to write: the first pass fills them all.
    auto initial = [&](Fractions& g, int i) HWY_ATTR __attribute__((always_inline)) {
        for (int k = 0; k < 3; ++k) {
            const VF o = hn::Set(df, q.sharedOrigin[k]);
            hn::Store(o, df, originStore[i][k]);
            hn::Store(o, df, pStore[i][k]);
            hn::Store(one, df, dirStore[i][k]);
            hn::Store(one, df, faceStore[i][k]);
        }
        hn::Store(frozenDepth, di, depthStore[i]);
        hn::Store(zero, df, exitStore[i]);
        hn::Store(hn::Zero(di), di, leftStore[i]);
        hn::Store(scratch, di, slotStore[i]);
        g.fr0 = g.fr1 = g.fr2 = g.exit = zero;
    };
    int32_t next = 0;

    // Writes the results of the frozen lanes (distance from the ray's origin, exit
    // parameter) to their slots, one store per lane (a scatter was slower).
    auto flush = [&](const Fractions& g, int i, MF frozen) HWY_ATTR __attribute__((always_inline)) {
        hn::Store(g.exit, df, exitStore[i]);
        const VF e0 = hn::Sub(hn::Load(df, pStore[i][0]), hn::Load(df, originStore[i][0]));
        const VF e1 = hn::Sub(hn::Load(df, pStore[i][1]), hn::Load(df, originStore[i][1]));
        const VF e2 = hn::Sub(hn::Load(df, pStore[i][2]), hn::Load(df, originStore[i][2]));
        const VF distance = hn::Sqrt(hn::Add(hn::Add(hn::Mul(e0, e0), hn::Mul(e1, e1)), hn::Mul(e2, e2)));
        alignas(64) float distanceLanes[MAX_LANES];
        hn::Store(distance, df, distanceLanes);
        if constexpr (MAX_LANES <= 8) {
            // Every lane, without a branch: a lane still running writes what it has so far to
            // its slot, which its last flush overwrites.
            (void)frozen;
            for (size_t j = 0; j < MAX_LANES; ++j) {
                const int32_t slot = slotStore[i][j];
                q.distance[slot] = distanceLanes[j];
                q.exitParam[slot] = exitStore[i][j];
            }
        } else {
            for (uint32_t bits = MaskBits(df, frozen); bits != 0; bits &= bits - 1) {
                const int j = __builtin_ctz(bits);
                const int32_t slot = slotStore[i][j];
                q.distance[slot] = distanceLanes[j];
                q.exitParam[slot] = exitStore[i][j];
            }
        }
    };

    // The k-th frozen lane (counting from lane 0) takes ray next + k; lanes left over
    // when the queue runs out stay frozen and write to the scratch slot.
    auto refill = [&](Fractions& g, int i, MF frozen, size_t frozenCount) HWY_ATTR __attribute__((always_inline)) {
        const uint32_t frozenBits = MaskBits(df, frozen);
        VI rank;
        if constexpr (MAX_LANES <= 8) {
            const hn::Rebind<uint8_t, DI> d8;
            rank = hn::PromoteTo(di, hn::LoadU(d8, LANE_RANKS.rank[frozenBits]));
        } else {
            rank = hn::BitCast(di, hn::PopulationCount(hn::And(hn::Set(du, frozenBits), lowerMask)));
        }
        const int32_t waiting = q.count - next;
        const auto take = hn::And(frozen, hn::RebindMask(df, hn::Lt(rank, hn::Set(di, waiting))));
        const auto takeI = hn::RebindMask(di, take);
        const auto lanes = LaneIndices(df, rank);
        // Direction and origin through memory, a component at a time: no array of vectors.
        for (int k = 0; k < 3; ++k) {
            const VF d = hn::IfThenElse(take, LookupLanes(hn::LoadU(df, q.dir[k] + next), lanes),
                                        hn::Load(df, dirStore[i][k]));
            hn::Store(d, df, dirStore[i][k]);
            hn::Store(hn::IfThenElseZero(hn::Gt(d, zero), one), df, faceStore[i][k]);
            if constexpr (!SHARED_ORIGIN) {
                const VF origin = hn::IfThenElse(take, LookupLanes(hn::LoadU(df, q.origin[k] + next), lanes),
                                                 hn::Load(df, originStore[i][k]));
                hn::Store(origin, df, originStore[i][k]);
            }
        }
        const VF d0 = hn::Load(df, dirStore[i][0]), d1 = hn::Load(df, dirStore[i][1]), d2 = hn::Load(df, dirStore[i][2]);
        const VF o0 = hn::Load(df, originStore[i][0]), o1 = hn::Load(df, originStore[i][1]);
        const VF o2 = hn::Load(df, originStore[i][2]);
        // A ray starts at its origin, or from a shared one after its first step (FirstSteps).
        VF p0 = o0, p1 = o1, p2 = o2;
        VI left = hn::Set(di, TRAVERSAL_BUDGET);
        VF exit = zero;
        if constexpr (SHARED_ORIGIN) {
            const VF stepLength = LookupLanes(hn::LoadU(df, q.distance + next), lanes);
            p0 = hn::Add(o0, hn::Mul(d0, stepLength));
            p1 = hn::Add(o1, hn::Mul(d1, stepLength));
            p2 = hn::Add(o2, hn::Mul(d2, stepLength));
            exit = LookupLanes(hn::LoadU(df, q.exitParam + next), lanes);
            left = hn::Set(di, TRAVERSAL_BUDGET - shared.levels);
        }
        hn::Store(hn::IfThenElse(take, p0, hn::Load(df, pStore[i][0])), df, pStore[i][0]);
        hn::Store(hn::IfThenElse(take, p1, hn::Load(df, pStore[i][1])), df, pStore[i][1]);
        hn::Store(hn::IfThenElse(take, p2, hn::Load(df, pStore[i][2])), df, pStore[i][2]);
        g.fr0 = hn::IfThenElse(take, fraction(p0), g.fr0);
        g.fr1 = hn::IfThenElse(take, fraction(p1), g.fr1);
        g.fr2 = hn::IfThenElse(take, fraction(p2), g.fr2);
        hn::Store(hn::IfThenZeroElse(takeI, hn::Load(di, depthStore[i])), di, depthStore[i]);
        g.exit = hn::IfThenElse(take, exit, g.exit);
        hn::Store(g.exit, df, exitStore[i]);
        hn::Store(hn::IfThenElse(takeI, left, hn::Load(di, leftStore[i])), di, leftStore[i]);
        const VI slot = hn::Load(di, slotStore[i]);
        hn::Store(hn::IfThenElse(takeI, hn::Add(hn::Set(di, next), rank),
                                 hn::IfThenElse(hn::RebindMask(di, frozen), scratch, slot)),
                  di, slotStore[i]);
        const int32_t taken = static_cast<int32_t>(frozenCount);
        next += taken < waiting ? taken : waiting;
        // Rays that start beyond the exact range, or go along a direction that is not finite,
        // are the scalar traversal's from where they start. (One sum for both: it also sends
        // directions of 2^31 and more there, which is exact too, only slower.)
        const VF size = hn::Add(hn::Add(hn::Add(hn::Abs(d0), hn::Abs(d1)), hn::Abs(d2)),
                                hn::Add(hn::Add(hn::Abs(p0), hn::Abs(p1)), hn::Abs(p2)));
        const MF far = hn::AndNot(hn::Lt(size, exactBelow), take);
        if (HWY_UNLIKELY(AnyLane(df, far))) finishFar(i, far);
    };

    // A group's state within one tick, beside its fractions.
    struct Descent {
        VI& depth;  // with EMPTY_FOUND or BUDGET_SPENT once the lane stops going down
        VI& left;   // iterations left of the budget
    };

    // LEVELS iterations of traverseSponge for every lane, each step deferred to the end: a lane
    // goes down as many levels as it can, stops at the first empty cell (its fractions and depth
    // those of that level) and steps past it after the last level, so that one step serves
    // several levels. A lane goes down while its depth is below FROZEN_DEPTH: frozen lanes never
    // do, so nothing they report (position, exit parameter) changes. A lane whose budget runs out
    // examines no further level and is frozen after its step, if it has one.
    //
    // Only a lane with fewer iterations left than LEVELS can run out within the levels; while no
    // running lane is that near, a lane's iterations are counted once, after them: the levels its
    // depth went down.
    auto examine = [&](Fractions& g, Descent& s, auto checkBudget) HWY_ATTR __attribute__((always_inline)) {
        MF active = hn::RebindMask(df, hn::Lt(s.depth, frozenDepth));
        if constexpr (checkBudget.value) {
            const MF spent = hn::AndNot(hn::RebindMask(df, hn::Gt(s.left, hn::Zero(di))), active);
            s.depth = SetWithin(di, hn::RebindMask(di, spent), s.depth, BUDGET_SPENT);
            active = hn::AndNot(spent, active);
            // A true mask lane is -1.
            s.left = hn::Add(s.left, hn::VecFromMask(di, hn::RebindMask(di, active)));
        }
        s.depth = IncrementWithin(di, hn::RebindMask(di, active), s.depth);
        const VF f0 = hn::Mul(g.fr0, three);
        const VF f1 = hn::Mul(g.fr1, three);
        const VF f2 = hn::Mul(g.fr2, three);
        const VF digit0 = hn::Trunc(f0);
        const VF digit1 = hn::Trunc(f1);
        const VF digit2 = hn::Trunc(f2);
        g.fr0 = hn::IfThenElse(active, hn::Sub(f0, digit0), g.fr0);
        g.fr1 = hn::IfThenElse(active, hn::Sub(f1, digit1), g.fr1);
        g.fr2 = hn::IfThenElse(active, hn::Sub(f2, digit2), g.fr2);
        s.depth = MarkEmptyCells(df, active, digit0, digit1, digit2, s.depth);
    };
    // The groups level by level, so that the processor sees the independent chains side by side.
    auto descend = [&](Fractions* g, Descent* s, auto checkBudget) HWY_ATTR __attribute__((always_inline)) {
#pragma GCC unroll 8
        for (int l = 0; l < LEVELS; ++l) {
#pragma GCC unroll 8
            for (int i = 0; i < GROUPS; ++i) examine(g[i], s[i], checkBudget);
        }
        if constexpr (!checkBudget.value) {
#pragma GCC unroll 8
            for (int i = 0; i < GROUPS; ++i) {
                // The depth at the start is still in memory.
                const VI examined = hn::Sub(hn::And(s[i].depth, hn::Set(di, DEPTH_BITS)), hn::Load(di, depthStore[i]));
                s[i].left = hn::Sub(s[i].left, examined);
            }
        }
    };

    auto step = [&](Fractions& g, const Descent& s, int i) HWY_ATTR __attribute__((always_inline)) {
        const VI left = s.left;
        const MF stepping = hn::RebindMask(df, hn::Gt(s.depth, hn::Set(di, EMPTY_FOUND - 1)));
        const VF h = CellSize(df, hn::And(s.depth, hn::Set(di, DEPTH_BITS)));
        hn::Store(left, di, leftStore[i]);

        const VF t = ExitParameter<SINGLE_AXIS>(df, g.fr0, g.fr1, g.fr2, [&](int k, VF fraction) HWY_ATTR {
            return hn::Div(hn::Sub(hn::Load(df, faceStore[i][k]), fraction), hn::Load(df, dirStore[i][k]));
        });
        // Zero for the lanes that do not step.
        const VF stepLength = hn::IfThenElseZero(stepping, hn::Add(hn::Mul(t, h), push));
        const VF p0 = hn::Add(hn::Load(df, pStore[i][0]), hn::Mul(hn::Load(df, dirStore[i][0]), stepLength));
        const VF p1 = hn::Add(hn::Load(df, pStore[i][1]), hn::Mul(hn::Load(df, dirStore[i][1]), stepLength));
        const VF p2 = hn::Add(hn::Load(df, pStore[i][2]), hn::Mul(hn::Load(df, dirStore[i][2]), stepLength));
        hn::Store(p0, df, pStore[i][0]);
        hn::Store(p1, df, pStore[i][1]);
        hn::Store(p2, df, pStore[i][2]);
        // Stepped lanes restart at the top level, at their new position; the others go on down.
        g.fr0 = hn::IfThenElse(stepping, fraction(p0), g.fr0);
        g.fr1 = hn::IfThenElse(stepping, fraction(p1), g.fr1);
        g.fr2 = hn::IfThenElse(stepping, fraction(p2), g.fr2);
        g.exit = hn::IfThenElse(stepping, t, g.exit);
        // A spent budget freezes the lane (a frozen one, too, which changes nothing). A lane
        // that goes on down has no flag: only a spent budget stops one without an empty cell.
        const MI spent = hn::Eq(left, hn::Zero(di));
        hn::Store(hn::IfThenElse(spent, frozenDepth, hn::IfThenZeroElse(hn::RebindMask(di, stepping), s.depth)), di,
                  depthStore[i]);
        const MF far = hn::AndNot(within(p0, p1, p2), stepping);
        if (HWY_UNLIKELY(AnyLane(df, far))) {
            hn::Store(g.exit, df, exitStore[i]);
            finishFar(i, far);
        }
    };

    // Independent groups of lanes: one group's step is a chain of dependent operations,
    // and the others fill its gaps.
    static_assert(GROUPS == 3, "one set of variables for each group");
    VF fr0A, fr1A, fr2A, exitA, fr0B, fr1B, fr2B, exitB, fr0C, fr1C, fr2C, exitC;
    MF runningA = hn::FirstN(df, 0), runningB = runningA, runningC = runningA;
    Fractions g[GROUPS] = {{fr0A, fr1A, fr2A, exitA, runningA},
                           {fr0B, fr1B, fr2B, exitB, runningB},
                           {fr0C, fr1C, fr2C, exitC, runningC}};
    size_t frozenCount[GROUPS];
#pragma GCC unroll 8
    for (int i = 0; i < GROUPS; ++i) initial(g[i], i);
    for (;;) {
        bool refillDue = false, allFrozen = true;
#pragma GCC unroll 8
        for (int i = 0; i < GROUPS; ++i) {
            g[i].running = hn::RebindMask(df, hn::Lt(hn::Load(di, depthStore[i]), frozenDepth));
            frozenCount[i] = LanesSet(df, hn::Not(g[i].running));
            refillDue |= frozenCount[i] >= refillAt;
            allFrozen &= frozenCount[i] == N;
        }
        if (next < q.count) {
            if (refillDue) {
#pragma GCC unroll 8
                for (int i = 0; i < GROUPS; ++i) {
                    if (frozenCount[i] >= refillAt && next < q.count) {
                        flush(g[i], i, hn::Not(g[i].running));
                        refill(g[i], i, hn::Not(g[i].running), frozenCount[i]);
                    }
                }
                // Refilled lanes run again: take the masks afresh.
                continue;
            }
        } else if (allFrozen) {
#pragma GCC unroll 8
            for (int i = 0; i < GROUPS; ++i) flush(g[i], i, hn::Not(g[i].running));
            break;
        }
        VI depthA, depthB, depthC, leftA, leftB, leftC;
        Descent s[GROUPS] = {{depthA, leftA}, {depthB, leftB}, {depthC, leftC}};
        bool near = false;
#pragma GCC unroll 8
        for (int i = 0; i < GROUPS; ++i) {
            s[i].depth = hn::Load(di, depthStore[i]);
            s[i].left = hn::Load(di, leftStore[i]);
            const MF nearEnd = hn::RebindMask(df, hn::Lt(s[i].left, hn::Set(di, LEVELS)));
            near |= AnyLane(df, hn::And(g[i].running, nearEnd));
        }
        if (HWY_UNLIKELY(near)) {
            descend(g, s, std::true_type());
        } else {
            descend(g, s, std::false_type());
        }
#pragma GCC unroll 8
        for (int i = 0; i < GROUPS; ++i) step(g[i], s[i], i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace sponge
HWY_AFTER_NAMESPACE();

#endif  // include guard
