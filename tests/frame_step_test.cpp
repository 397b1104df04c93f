#include "render/frame_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/trail_filters.h"
#include "render/animation.h"
#include "render/fixed_path.h"
#include "render/frame_rate.h"
#include "render/render_frame.h"
#include "render/traverse.h"
#include "tests/frame_support.h"
#include "tests/test_support.h"

namespace {

// renderFrame, the window programs' frame callback, from the first frame of its animation.
class RenderFrame : public ::testing::Test {
protected:
    void SetUp() override { resetFrameState(); }
    void TearDown() override {
        bindFrameHost(PlatformAnswers{}, RenderSetup{});
        resetFrameState();
    }

    // Advances the animation by one frame of no pixels.
    void step() { renderFrame(nullptr, 0, 0); }
};

TEST(FixedPath, SingleAxisPhaseFollowsTheClock) {
    struct {
        float t;
        int32_t singleAxis;
    } cases[] = {{21.999998f, 0}, {22.0f, 1}, {29.999998f, 1}, {30.0f, 0},
                 {51.99999f, 0},  {52.0f, 1}, {59.99999f, 1},  {60.0f, 0}, {524288.0f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(framePose(c.t).singleAxis, c.singleAxis) << "t = " << c.t;
    }
}

TEST_F(RenderFrame, FirstSingleAxisFrameIs1321) {
    int first = 0;
    for (int frame = 1; frame <= 1400 && first == 0; ++frame) {
        step();
        if (singleAxisStep) first = frame;
    }
    EXPECT_EQ(first, 1321);
    EXPECT_FLOAT_EQ(animationTime, 22.016111f);
}

TEST_F(RenderFrame, ClockStepRoundsAtLargeValues) {
    // The clock is accumulated in single precision, so its step is 0.016666 rounded at its
    // current magnitude; recomputing it from a frame count would give different values.
    struct {
        float start;
        float step;
    } cases[] = {{16384.0f, 0.017578125f}, {32768.0f, 0.015625f}, {262144.0f, 0.03125f},
                 {524288.0f, 0.0f}};
    for (const auto& c : cases) {
        animationTime = c.start;
        step();
        EXPECT_EQ(animationTime - c.start, c.step) << "renderFrame from " << c.start;
        Animation animation;
        animation.clock = c.start;
        EXPECT_EQ(nextFrame(&animation, FrameInput{}).clock - c.start, c.step) << "an animation from " << c.start;
    }
}

TEST(FixedPath, CameraStartsInTheMirroredHalf) {
    Animation animation;
    EXPECT_NEAR(nextFrame(&animation, FrameInput{}).pose.position[1], -0.0928451f, 1e-7f);
    for (int frame = 2; frame < 15; ++frame) {
        EXPECT_LT(nextFrame(&animation, FrameInput{}).pose.position[1], 0.0f) << "frame " << frame;
    }
    EXPECT_GT(nextFrame(&animation, FrameInput{}).pose.position[1], 0.0f);
}

int filterCalls = 0;
void countingFilter(PixelBuffer, int, int) { ++filterCalls; }
void countingFastFilter(PixelBuffer, int, int, std::vector<uint64_t>&, WorkerTeam*) { ++filterCalls; }
const TrailFilterVariants COUNTING_FILTER = {countingFilter, countingFastFilter};

TEST_F(RenderFrame, HeightZeroIsStillCountedAndFiltered) {
    for (const RenderPath path : {RenderPath::Plain, RenderPath::Fast}) {
        resetFrameState();
        filterCalls = 0;
        bindFrameHost(PlatformAnswers{}, RenderSetup{&COUNTING_FILTER, path, nullptr});
        renderFrame(nullptr, 240, 0);
        renderFrame(nullptr, 240, 0);
        EXPECT_EQ(framesSinceReport, 2u);
        EXPECT_EQ(filterCalls, 2);
    }
}

// The path picks the rows' code and the filter's variant together.
TEST(DrawFrame, EachPathRunsItsOwnFilterVariant) {
    static std::vector<RenderPath> ran;
    static const TrailFilterVariants recording = {
        [](PixelBuffer, int, int) { ran.push_back(RenderPath::Plain); },
        [](PixelBuffer, int, int, std::vector<uint64_t>&, WorkerTeam*) { ran.push_back(RenderPath::Fast); }};
    for (const RenderPath path : {RenderPath::Plain, RenderPath::Fast}) {
        ran.clear();
        std::vector<uint32_t> pixels(8 * 6, 0);
        Animation animation;
        drawFrame(nextFrame(&animation, FrameInput{}), RenderSetup{&recording, path, nullptr}, pixels.data(), 8, 6);
        EXPECT_EQ(ran, std::vector<RenderPath>{path});
    }
}

// A host that must not wait for a whole frame draws it in parts: the same frames, on both
// paths, however the rows are cut, blended or raw.
TEST(DrawFrame, InPartsIsTheWholeFrame) {
    const int width = 61, height = 23;
    const int cuts[] = {0, 1, 7, 7, 22, 23};
    for (const RenderPath path : {RenderPath::Plain, RenderPath::Fast}) {
        FrameWorkspace workspace;
        const RenderSetup setup{&trailFilterNamed("cross"), path, &workspace};
        Animation animation = fixedPathAnimation(3, 3);
        std::vector<uint32_t> whole(width * height, 0), parts(width * height, 0);
        for (int frame = 1; frame <= 4; ++frame) {
            const FrameRequest request = nextFrame(&animation, FrameInput{});
            drawFrame(request, setup, whole.data(), width, height);
            for (size_t i = 0; i + 1 < sizeof cuts / sizeof cuts[0]; ++i) {
                drawFrameRows(request, setup, parts.data(), width, height, cuts[i], cuts[i + 1]);
            }
            finishFrame(request, setup, parts.data(), width, height);
            ASSERT_EQ(parts, whole) << (path == RenderPath::Plain ? "plain" : "fast") << " frame " << frame;
        }
    }
}

// The bound records are the ones renderFrame, the FrameCallback, uses.
TEST_F(RenderFrame, UsesTheBoundHost) {
    bindFrameHost(PlatformAnswers{}, RenderSetup{&COUNTING_FILTER, RenderPath::Fast, nullptr});
    filterCalls = 0;
    renderFrame(nullptr, 4, 0);
    EXPECT_EQ(filterCalls, 1);
}

// The plain and the fast path at 1, 2 and 3 threads, each against the plain path on one
// thread. Blended frames show it when the threads do not share a row's columns but each
// shade all of them: the pixels are then blended more than once.
struct ThreadCase {
    const char* label;
    RenderPath path;
    int threads;
};

class ThreadCountTest : public testing::TestWithParam<ThreadCase> {};

std::vector<uint32_t> threeCrossTwoQuadFrames(RenderPath path) {
    std::vector<uint32_t> frames = renderRun({61, 23, &trailFilterNamed("cross"), 0.0f, 3, {}, path});
    // Into the single-axis phase, where rays leap far.
    const std::vector<uint32_t> more = renderRun({61, 23, &trailFilterNamed("quad"), 22.0f, 2, {}, path});
    frames.insert(frames.end(), more.begin(), more.end());
    return frames;
}

TEST_P(ThreadCountTest, FramesAreThoseOfThePlainPathOnOneThread) {
    const std::vector<uint32_t> reference = [] {
        ThreadCount one(1);
        return threeCrossTwoQuadFrames(RenderPath::Plain);
    }();
    ThreadCount threads(GetParam().threads);
    EXPECT_TRUE(threeCrossTwoQuadFrames(GetParam().path) == reference);
}

INSTANTIATE_TEST_SUITE_P(PathsAndThreads, ThreadCountTest,
                         testing::Values(ThreadCase{"Plain1", RenderPath::Plain, 1},
                                         ThreadCase{"Plain2", RenderPath::Plain, 2},
                                         ThreadCase{"Plain3", RenderPath::Plain, 3},
                                         ThreadCase{"Fast1", RenderPath::Fast, 1},
                                         ThreadCase{"Fast2", RenderPath::Fast, 2},
                                         ThreadCase{"Fast3", RenderPath::Fast, 3}),
                         CaseLabel());

}  // namespace
