// crossSmearFilter along a wavefront of rows, with the four nested halvings folded into
// one sum. For whole numbers, (a + (b >> k)) >> 1 == (2^k a + b) >> (k + 1), so a
// rewritten pixel is
//     (8 above + 4 below + 2 left + centre + right) >> 4
// for each byte. Below, centre and right are never rewritten before the pixel is, so
// 4 below + centre + right is worked out for whole rows beforehand, many bytes at a time.
// What remains a pixel at a time is the recursion through the left and upper
// neighbours: a shift, two adds and a mask on the pixel's four bytes spread over four
// 16-bit fields of one 64-bit word (the largest sum, 16 x 255, needs 12 bits).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "filters/cross/byte_fields.h"
#include "filters/cross/cross_smear.h"
#include "render/worker_team.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filters/cross/cross_smear_simd.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace sponge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// rest[x] = 4 below[x] + row[x] + row[x + 1] for x in [first, last], as spread bytes.
void RowRest(const uint32_t* row, const uint32_t* below, int first, int last, uint64_t* rest) {
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const int perVector = static_cast<int>(hn::Lanes(d16) / 4);
    int x = first;
    // A vector of fewer than four 16-bit lanes holds no whole pixel: leave it to the tail.
    for (; perVector > 0 && x + perVector - 1 <= last; x += perVector) {
        const auto C = hn::PromoteTo(d16, hn::LoadU(d8, reinterpret_cast<const uint8_t*>(row + x)));
        const auto R = hn::PromoteTo(d16, hn::LoadU(d8, reinterpret_cast<const uint8_t*>(row + x + 1)));
        const auto B = hn::PromoteTo(d16, hn::LoadU(d8, reinterpret_cast<const uint8_t*>(below + x)));
        hn::StoreU(hn::Add(hn::Add(hn::ShiftLeft<2>(B), C), R), d16, reinterpret_cast<uint16_t*>(rest + x));
    }
    for (; x <= last; ++x) rest[x] = (spreadBytes(below[x]) << 2) + spreadBytes(row[x]) + spreadBytes(row[x + 1]);
}

// row[x] = the bytes of spread[x] for x in [first, last].
void GatherRow(const uint64_t* spread, int first, int last, uint32_t* row) {
    const hn::ScalableTag<int16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const int perVector = static_cast<int>(hn::Lanes(d16) / 4);
    int x = first;
    // Every field is below 256, so the saturating narrowing just drops the high bytes.
    for (; perVector > 0 && x + perVector - 1 <= last; x += perVector) {
        const auto v = hn::LoadU(d16, reinterpret_cast<const int16_t*>(spread + x));
        hn::StoreU(hn::DemoteTo(d8, v), d8, reinterpret_cast<uint8_t*>(row + x));
    }
    for (; x <= last; ++x) row[x] = gatherBytes(spread[x]);
}

// Columns x0..x1 of rows first..first+ROWS-1 together, row first+i trailing row first by i
// columns. A pixel's upper neighbour was rewritten one step earlier by the row above and its
// left neighbour one step earlier by its own row; the chains of the rows are independent, so
// the processor overlaps them. top holds the spread bytes of row first-1 as rewritten; the
// band's rows go to out (row i at out + i stride), its last one the next band's top, which
// this band may overwrite, as its last row writes a column only after its first has read it.
// rest is per row too, at the same stride: rows of working memory one stride apart keep the
// band's addresses in a few registers. left[i], when given, is row i's rewritten pixel at
// column x0 - 1 (column 0 is never rewritten); right[i] receives the one at x1.
template <int ROWS>
void SmearBand(uint32_t* pixels, int width, int first, int x0, int x1, const uint64_t* left, uint64_t* right,
               const uint64_t* top, uint64_t* rest, uint64_t* out, size_t stride) {
    const int64_t w = width;
    uint32_t* rows[ROWS];
    uint64_t previous[ROWS];  // each row's latest rewritten pixel: the next one's left neighbour
    for (int i = 0; i < ROWS; ++i) {
        rows[i] = pixels + (first + i) * w;
        RowRest(rows[i], rows[i] + w, x0, x1, rest + i * stride);
        previous[i] = left ? left[i] : spreadBytes(rows[i][x0 - 1]);
    }
    auto smearOne = [&](int i, int step) {
        const int x = step - i;
        if (x < x0 || x > x1) return;
        const uint64_t upper = i == 0 ? top[x] : out[(i - 1) * stride + x];
        previous[i] = smearedBytes(upper, previous[i], rest[i * stride + x]);
        out[i * stride + x] = previous[i];
    };
    int step = x0;
    for (; step < x0 + ROWS - 1 && step <= x1 + ROWS - 1; ++step) {
        for (int i = 0; i < ROWS; ++i) smearOne(i, step);
    }
    // Every row inside its columns. The upper neighbour of row i is what row i-1 held
    // as its latest pixel before this step, so it never goes through memory.
    for (; step <= x1; ++step) {
        uint64_t upper = top[step];
        for (int i = 0; i < ROWS; ++i) {
            const size_t at = i * stride + static_cast<size_t>(step - i);
            const uint64_t s = smearedBytes(upper, previous[i], rest[at]);
            upper = previous[i];
            previous[i] = s;
            out[at] = s;
        }
    }
    for (; step <= x1 + ROWS - 1; ++step) {
        for (int i = 0; i < ROWS; ++i) smearOne(i, step);
    }
    for (int i = 0; i < ROWS; ++i) GatherRow(out + i * stride, x0, x1, rows[i]);
    if (right) {
        for (int i = 0; i < ROWS; ++i) right[i] = previous[i];
    }
}

constexpr int BAND = 4;

// A pause in a spin: the processor's own hint where it has one.
inline void pauseSpin() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// How many bands (of BAND rows, then of one row each) a strip of columns has finished. One
// to a cache line: two processors write neighbouring strips' counts.
struct alignas(64) StripProgress {
    std::atomic<int> bandsDone;
};

// The frame in strips of columns, each strip on its own thread: a strip's rows need from the
// strip on their left only its last column, rewritten, so strip j smears band b once strip
// j - 1 has finished it, and the strips go down the frame side by side. A strip never waits for
// one on its right, and strips are handed out from the left, so the team cannot deadlock even
// when one thread takes several. Each strip has rows of working memory of its own: the only
// words that pass from one processor to another are the edges and the counts.
struct Strips {
    uint32_t* pixels;
    int width, height;
    const int* start;         // strip j: columns start[j] to start[j + 1] - 1
    uint64_t* scratch;        // per strip: BAND rows of rest, BAND of out
    uint64_t* edges;          // per strip and band: its rows' pixels at its last column
    StripProgress* progress;  // per strip
    int bands;                // of BAND rows, then of one row each
};

int bandFirstRow(int band, int fullBands) {
    return band < fullBands ? 1 + band * BAND : 1 + fullBands * BAND + (band - fullBands);
}

void SmearStrip(void* context, int64_t j) {
    const Strips& s = *static_cast<const Strips*>(context);
    const int x0 = s.start[j], x1 = s.start[j + 1] - 1;
    const size_t w = static_cast<size_t>(s.width);
    uint64_t* const rest = s.scratch + static_cast<size_t>(j) * 2 * BAND * w;
    uint64_t* const out = rest + BAND * w;
    // Row 0 is the first band's top; every band's last row is the next one's.
    const uint64_t* top = out + (BAND - 1) * w;
    for (int x = x0; x <= x1; ++x) out[(BAND - 1) * w + static_cast<size_t>(x)] = spreadBytes(s.pixels[x]);
    const int fullBands = (s.height - 2) / BAND;
    const StripProgress* leftStrip = j > 0 ? &s.progress[j - 1] : nullptr;
    int leftDone = 0;
    for (int b = 0; b < s.bands; ++b) {
        if (leftStrip && leftDone <= b) {
            for (int spins = 0; (leftDone = leftStrip->bandsDone.load(std::memory_order_acquire)) <= b; ++spins) {
                // A band takes microseconds; a strip whose thread the system has put aside takes
                // longer, and then the processor is better left to it.
                if (spins < 1024) {
                    pauseSpin();
                } else {
                    std::this_thread::yield();
                }
            }
        }
        const uint64_t* left = j > 0 ? s.edges + ((static_cast<size_t>(j) - 1) * s.bands + b) * BAND : nullptr;
        uint64_t* right = s.edges + (static_cast<size_t>(j) * s.bands + b) * BAND;
        const int first = bandFirstRow(b, fullBands);
        if (b < fullBands) {
            SmearBand<BAND>(s.pixels, s.width, first, x0, x1, left, right, top, rest, out, w);
            top = out + (BAND - 1) * w;
        } else {
            SmearBand<1>(s.pixels, s.width, first, x0, x1, left, right, top, rest, out, w);
            top = out;
        }
        s.progress[j].bandsDone.store(b + 1, std::memory_order_release);
    }
}

void CrossSmear(uint32_t* pixels, int width, int height, std::vector<uint64_t>& scratch, WorkerTeam* team) {
    if (height < 3 || width < 3) return;
    const int last = width - 2;
    // Strips of at least 96 columns, so that a frame as narrow as 240 goes in two: its hand-overs
    // cost less than a second thread gains (its smear took 31 us against 36, and the page's
    // module drew 5-8 % more such frames). Each starts at a multiple of 16 columns: where rows
    // start on a cache line, as they do in frames a multiple of 16 wide, no two strips write
    // the same line.
    const int threads = team ? team->size() : 1;
    const int strips = std::max(1, std::min(threads, last / 96));
    std::vector<int> start(static_cast<size_t>(strips) + 1);
    start[0] = 1;
    for (int j = 1; j < strips; ++j) {
        start[static_cast<size_t>(j)] = static_cast<int>(static_cast<int64_t>(j) * width / strips / 16 * 16);
    }
    start[static_cast<size_t>(strips)] = last + 1;
    const int fullBands = (height - 2) / BAND;
    const int bands = fullBands + (height - 2) % BAND;
    const size_t w = static_cast<size_t>(width);
    const size_t working = static_cast<size_t>(strips) * 2 * BAND * w;
    const size_t edgeWords = static_cast<size_t>(strips) * static_cast<size_t>(bands) * BAND;
    if (scratch.size() < working + edgeWords) scratch.resize(working + edgeWords);
    std::unique_ptr<StripProgress[]> progress(new StripProgress[static_cast<size_t>(strips)]);
    for (int j = 0; j < strips; ++j) progress[j].bandsDone.store(0, std::memory_order_relaxed);
    Strips s{pixels, width, height, start.data(), scratch.data(), scratch.data() + working, progress.get(), bands};
    if (strips == 1) {
        SmearStrip(&s, 0);
    } else {
        team->run(strips, SmearStrip, &s);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace sponge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sponge {
HWY_EXPORT(CrossSmear);
}  // namespace sponge

void crossSmearFilterFast(PixelBuffer pixels, int width, int height, std::vector<uint64_t>& scratch,
                          WorkerTeam* team) {
    using namespace sponge;  // for the single-target browser build (see shade_simd.cpp)
    HWY_DYNAMIC_DISPATCH(CrossSmear)(pixels, width, height, scratch, team);
}
#endif  // HWY_ONCE
