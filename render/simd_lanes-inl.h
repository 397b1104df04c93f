// Mask and lane operations of the traversal, each by the target's own instructions where
// Highway's take a detour: through memory or lane by lane on WebAssembly (the Highway release
// here predates engines' swizzle), or in two instructions where AVX-512 has one.
// Per-target header: included once for every Highway target, hence the toggled guard.
#if defined(SPONGE_RENDER_SIMD_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SPONGE_RENDER_SIMD_LANES_INL_H_
#undef SPONGE_RENDER_SIMD_LANES_INL_H_
#else
#define SPONGE_RENDER_SIMD_LANES_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace sponge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Bit j set for every lane j of mask.
template <class DF>
HWY_INLINE uint32_t MaskBits(DF df, hn::Mask<DF> mask) {
    static_assert(hn::MaxLanes(DF()) <= 32, "lanes are counted in 32-bit masks");
#if HWY_TARGET == HWY_WASM
    // Highway goes through memory here; WebAssembly has an instruction for it.
    (void)df;
    return wasm_i32x4_bitmask(mask.raw);
#else
    uint8_t bytes[8] = {};
    hn::StoreMaskBits(df, mask, bytes);
    uint32_t bits = 0;
    for (size_t b = 0; b < (hn::Lanes(df) + 7) / 8; ++b) bits |= uint32_t{bytes[b]} << (8 * b);
    return bits;
#endif
}

// Whether any lane of mask is set: one instruction on WebAssembly, where Highway's AllFalse
// takes out both halves of the vector and joins them.
template <class DF>
HWY_INLINE bool AnyLane(DF df, hn::Mask<DF> mask) {
#if HWY_TARGET == HWY_WASM
    (void)df;
    return wasm_v128_any_true(mask.raw);
#else
    return !hn::AllFalse(df, mask);
#endif
}

// The number of lanes set in mask (Highway's count goes through memory on WebAssembly).
template <class DF>
HWY_INLINE size_t LanesSet(DF df, hn::Mask<DF> mask) {
#if HWY_TARGET == HWY_WASM
    return static_cast<size_t>(__builtin_popcount(MaskBits(df, mask)));
#else
    return hn::CountTrue(df, mask);
#endif
}

// Lane j of LookupLanes(v, LaneIndices(df, lanes)) is lane lanes[j] of v. Highway's lookup on
// WebAssembly copies byte by byte through memory (engines once lacked the swizzle); every engine
// that runs the page has it now.
template <class DF>
HWY_INLINE auto LaneIndices(DF df, hn::Vec<hn::RebindToSigned<DF>> lanes) {
#if HWY_TARGET == HWY_WASM
    (void)df;
    // Bytes 4 lanes[j] to 4 lanes[j] + 3 of the source for lane j.
    return wasm_i32x4_add(wasm_i32x4_mul(lanes.raw, wasm_i32x4_splat(0x04040404)), wasm_i32x4_splat(0x03020100));
#else
    return hn::IndicesFromVec(df, lanes);
#endif
}
template <class V, class Indices>
HWY_INLINE V LookupLanes(V v, Indices indices) {
#if HWY_TARGET == HWY_WASM
    return V{wasm_i8x16_swizzle(v.raw, indices)};
#else
    return hn::TableLookupLanes(v, indices);
#endif
}

// v + 1 in the lanes of mask.
template <class DI>
HWY_INLINE hn::Vec<DI> IncrementWithin(DI di, hn::Mask<DI> mask, hn::Vec<DI> v) {
#if HWY_TARGET <= HWY_AVX3
    (void)di;
    return hn::Vec<DI>{_mm512_mask_add_epi32(v.raw, mask.raw, v.raw, _mm512_set1_epi32(1))};
#else
    return hn::Sub(v, hn::VecFromMask(di, mask));  // a true lane is -1
#endif
}

// v | bits in the lanes of mask.
template <class DI>
HWY_INLINE hn::Vec<DI> SetWithin(DI di, hn::Mask<DI> mask, hn::Vec<DI> v, int32_t bits) {
#if HWY_TARGET <= HWY_AVX3
    (void)di;
    return hn::Vec<DI>{_mm512_mask_or_epi32(v.raw, mask.raw, v.raw, _mm512_set1_epi32(bits))};
#else
    return hn::Or(v, hn::IfThenElseZero(mask, hn::Set(di, bits)));
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace sponge
HWY_AFTER_NAMESPACE();

#endif  // include guard
