// Starting anywhere in the chain exactly: the state map is monotone, and the bracketed
// warm-up gives the buffer an uninterrupted run has, for every filter, raw frames, a flight
// and any size.
#include "render/exact_start.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filters/trail_filters.h"
#include "render/fixed_path.h"
#include "render/shade_row.h"
#include "tests/frame_support.h"
#include "tests/test_support.h"

namespace {

// Is a at most b in every byte?
bool bytesAtMost(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            if ((a[i] >> shift & 0xFFu) > (b[i] >> shift & 0xFFu)) return false;
        }
    }
    return true;
}

// Two buffers, the first at most the second in every byte, the top bytes zero as in a run.
void orderedPair(std::mt19937& rng, size_t size, std::vector<uint32_t>* low, std::vector<uint32_t>* high) {
    low->resize(size);
    high->resize(size);
    for (size_t i = 0; i < size; ++i) {
        uint32_t a = 0, b = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t x = rng() & 0xFFu, y = rng() & 0xFFu;
            if (rng() % 4 == 0) y = x;  // equal bytes too
            a |= (x < y ? x : y) << shift;
            b |= (x < y ? y : x) << shift;
        }
        (*low)[i] = a;
        (*high)[i] = b;
    }
}

// Ordered buffers stay ordered through everything a frame does to the old buffer: the blend
// (in one pass with the shading, on both paths, and on its own) and each filter's variants.
TEST(ExactStart, EveryStepOfAFrameKeepsOrderedBuffersOrdered) {
    std::mt19937 rng(5);
    const int width = 67, height = 13;
    const size_t size = static_cast<size_t>(width) * height;
    Animation animation;
    for (int round = 0; round < 20; ++round) {
        std::vector<uint32_t> low, high;
        orderedPair(rng, size, &low, &high);
        const FrameRequest request = nextFrame(&animation, FrameInput{});
        for (const RenderPath path : {RenderPath::Plain, RenderPath::Fast}) {
            std::vector<uint32_t> a = low, b = high;
            drawFrameRows(request, RenderSetup{nullptr, path, nullptr}, a.data(), width, height, 0, height);
            drawFrameRows(request, RenderSetup{nullptr, path, nullptr}, b.data(), width, height, 0, height);
            ASSERT_TRUE(bytesAtMost(a, b)) << "the blended shading, round " << round;
        }
        std::vector<uint32_t> packed(size);
        for (uint32_t& p : packed) p = rng() & 0xFFFFFFu;
        std::vector<uint32_t> a = low, b = high;
        blendBuffer(a.data(), packed.data(), width, height);
        blendBuffer(b.data(), packed.data(), width, height);
        ASSERT_TRUE(bytesAtMost(a, b)) << "the blend, round " << round;
        for (size_t f = 0; f < TRAIL_FILTER_COUNT; ++f) {
            std::vector<uint32_t> p = low, q = high, r = low, s = high;
            std::vector<uint64_t> scratch;
            TRAIL_FILTERS[f].variants.plain(p.data(), width, height);
            TRAIL_FILTERS[f].variants.plain(q.data(), width, height);
            TRAIL_FILTERS[f].variants.fast(r.data(), width, height, scratch, nullptr);
            TRAIL_FILTERS[f].variants.fast(s.data(), width, height, scratch, nullptr);
            ASSERT_TRUE(bytesAtMost(p, q)) << TRAIL_FILTERS[f].name << " plain, round " << round;
            ASSERT_TRUE(bytesAtMost(r, s)) << TRAIL_FILTERS[f].name << " fast, round " << round;
        }
    }
}

struct SeekCase {
    const char* label;
    int width, height;
    const char* filter;
    int target;
    int rawFirst, rawLast;
    bool flight;
    Camera camera = {};
};

class SeekTest : public testing::TestWithParam<SeekCase> {};

// The frame at the target, drawn after the warm-up, is the frame of the run from frame 1.
TEST_P(SeekTest, IsTheWholeChainsFrame) {
    const SeekCase& c = GetParam();
    const TrailFilterVariants* filter = nullptr;
    ASSERT_TRUE(findTrailFilter(c.filter, &filter));
    Flight flight;
    for (int frame = 1; frame <= c.target; frame += 37) {
        CameraPose pose = framePose(0.7f * static_cast<float>(frame) / 60.0f + 3.0f);
        pose.angle[1] = pose.angle[1] + 0.3f;
        flight.keys.push_back({frame, pose, false});
    }
    FrameRun run{c.width, c.height, filter, 0.0f, c.target, {c.rawFirst, c.rawLast}};
    if (c.flight) run.flight = &flight;
    run.camera = c.camera;
    const std::vector<uint32_t> whole = renderLast(run);

    for (const RenderPath path : {RenderPath::Plain, RenderPath::Fast}) {
        Animation animation = fixedPathAnimation(c.rawFirst, c.rawLast);
        if (c.flight) animation.flight = &flight;
        animation.camera = c.camera;
        FrameWorkspace workspace;
        const RenderSetup setup{filter, path, &workspace};
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height, 0xDEADBEEFu);
        ExactStart start;
        ExactStartOptions options;
        options.window = 120;
        ASSERT_TRUE(startExactly(animation, setup, pixels.data(), c.width, c.height, c.target, options, &start));
        EXPECT_TRUE(start.proven);
        EXPECT_GT(start.first, 1) << "the warm-up began at frame 1: nothing was skipped";
        startAt(&animation, c.target);
        drawFrame(nextFrame(&animation, FrameInput{}), setup, pixels.data(), c.width, c.height);
        ASSERT_TRUE(pixels == whole) << (path == RenderPath::Plain ? "plain" : "fast") << ": chains from frame "
                                     << start.first << " met after frame " << start.met;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, SeekTest,
    testing::Values(SeekCase{"Cross", 32, 24, "cross", 400, 0, 0, false},
                    SeekCase{"Quad", 32, 24, "quad", 400, 0, 0, false},
                    SeekCase{"NoTrail", 32, 24, "none", 400, 0, 0, false},
                    // Raw frames in the warm-up make both chains the same frame at once.
                    SeekCase{"RawRangeInTheWarmUp", 32, 24, "cross", 400, 350, 355, false},
                    SeekCase{"AFlight", 32, 24, "cross", 400, 0, 0, true},
                    // No multiple of any vector's width, in either direction.
                    SeekCase{"OddSize", 37, 19, "quad", 400, 0, 0, false},
                    // The white chain's corners outside the circle are cleared after each filter.
                    SeekCase{"Fisheye", 33, 33, "cross", 400, 0, 0, false, {Projection::Fisheye}},
                    SeekCase{"SideBySideEyes", 64, 24, "quad", 400, 0, 0, false,
                             {Projection::Equirect, 180.0f, StereoLayout::SideBySide, 0.05f}}),
    CaseLabel());

// A camera that stands still can keep the chains apart: the blend has more than one resting
// value under a constant picture. The start is then not proven, and says so.
TEST(ExactStart, AStandingCameraMayKeepTheChainsApart) {
    Flight still;
    still.keys = {{1, framePose(5.0f), false}};
    Animation animation;
    animation.flight = &still;
    const TrailFilterVariants* none = nullptr;
    std::vector<uint32_t> pixels(32 * 24);
    ExactStart start;
    ExactStartOptions options;
    options.window = 50;
    options.longest = 200;
    ASSERT_TRUE(startExactly(animation, RenderSetup{none, RenderPath::Fast, nullptr}, pixels.data(), 32, 24, 1000,
                             options, &start));
    EXPECT_FALSE(start.proven);
    EXPECT_EQ(start.first, 800);
}

}  // namespace
