// The one animation every host drives: frame numbers and clock, where the camera comes from,
// raw frames, and going on from any frame.
#include "render/animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "flight/keyframes.h"
#include "render/fixed_path.h"
#include "render/float_bits.h"
#include "tests/frame_support.h"

namespace {

bool sameRequest(const FrameRequest& a, const FrameRequest& b) {
    return a.frame == b.frame && bitsOf(a.clock) == bitsOf(b.clock) && samePose(a.pose, b.pose) &&
           a.blendEnabled == b.blendEnabled;
}

FrameInput spaceHeld() {
    FrameInput input;
    input.spaceHeld = true;
    return input;
}

FrameInput holding(FlightControl control) {
    FrameInput input;
    input.flight.controls = 1u << control;
    return input;
}

TEST(Animation, FramesCountFromOneAndTheClockAddsUpPerFrame) {
    Animation animation;
    float t = 0.0f;
    for (int frame = 1; frame <= 2000; ++frame) {
        t = t + CLOCK_STEP;
        const FrameRequest request = nextFrame(&animation, FrameInput{});
        ASSERT_EQ(request.frame, frame);
        ASSERT_EQ(bitsOf(request.clock), bitsOf(t)) << frame;
        ASSERT_TRUE(samePose(request.pose, framePose(t))) << frame;
        ASSERT_EQ(request.blendEnabled, 1);
    }
}

TEST(Animation, RawFramesAreTheRangeAndTheFramesSpaceIsHeldFor) {
    Animation animation = fixedPathAnimation(3, 4);
    const std::vector<FrameInput> inputs = {FrameInput{}, spaceHeld(), FrameInput{}, spaceHeld(), FrameInput{}, FrameInput{}};
    const std::vector<int> blended = {1, 0, 0, 0, 1, 1};
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(nextFrame(&animation, inputs[i]).blendEnabled, blended[i]) << "frame " << i + 1;
    }
}

// A recorded flight marks the frames that were drawn raw; played, they are raw again.
TEST(Animation, AFlightsRawMarksAreRawFrames) {
    Flight flight;
    flight.keys = {{1, framePose(1.0f), false}, {2, framePose(1.0f), true}, {3, framePose(1.0f), true},
                   {4, framePose(1.0f), false}};
    Animation animation = fixedPathAnimation(4, 4);
    animation.flight = &flight;
    const std::vector<int> blended = {1, 0, 0, 0, 1};  // frame 4 by the range, frame 5 holds the last key's
    for (size_t i = 0; i < blended.size(); ++i) {
        EXPECT_EQ(nextFrame(&animation, FrameInput{}).blendEnabled, blended[i]) << "frame " << i + 1;
    }
}

// Going on from a frame is the same as having requested every frame before it, on the fixed
// path and on a flight alike.
TEST(Animation, StartingAtAFrameGivesTheRequestsOfTheWholeRun) {
    Flight flight;
    flight.keys = {{2, framePose(7.0f)}, {40, framePose(9.0f)}, {900, framePose(1.0f)}, {1400, framePose(30.0f)}};
    const Flight* const cameras[] = {nullptr, &flight};
    for (const Flight* camera : cameras) {
        Animation whole = fixedPathAnimation(10, 20);
        whole.flight = camera;
        std::vector<FrameRequest> requests;
        for (int frame = 1; frame <= 1330; ++frame) requests.push_back(nextFrame(&whole, FrameInput{}));
        for (const int first : {1, 2, 15, 1321, 1330}) {
            Animation resumed = fixedPathAnimation(10, 20);
            resumed.flight = camera;
            startAt(&resumed, first);
            EXPECT_TRUE(sameRequest(nextFrame(&resumed, FrameInput{}), requests[static_cast<size_t>(first - 1)]))
                << "from frame " << first << (camera ? " of a flight" : " of the fixed path");
        }
    }
}

TEST(Animation, AFlightGivesThePosesAndTheClockStillRuns) {
    Flight flight;
    flight.keys = {{1, framePose(3.0f)}, {5, framePose(4.0f)}};
    Animation animation;
    animation.flight = &flight;
    for (int frame = 1; frame <= 5; ++frame) {
        const FrameRequest request = nextFrame(&animation, holding(FLY_FORWARD));
        EXPECT_TRUE(samePose(request.pose, flightPose(flight, frame))) << frame;
        EXPECT_EQ(bitsOf(request.clock), bitsOf(clockAfter(frame)));
    }
}

// Free flight asked for in advance begins at the fixed path's pose of its first frame, and
// the input of that frame does not move it yet; asked for between frames it begins at the pose
// on screen, and the next frame's input already flies it.
TEST(Animation, FreeFlightStartsFromTheFixedPathOrFromThePoseOnScreen) {
    Animation ahead;
    flyFrom(&ahead, 3);
    EXPECT_TRUE(samePose(nextFrame(&ahead, holding(FLY_FORWARD)).pose, framePose(clockAfter(1))));
    EXPECT_TRUE(samePose(nextFrame(&ahead, holding(FLY_FORWARD)).pose, framePose(clockAfter(2))));
    EXPECT_TRUE(samePose(nextFrame(&ahead, holding(FLY_FORWARD)).pose, framePose(clockAfter(3))));
    const CameraPose flown = nextFrame(&ahead, holding(FLY_FORWARD)).pose;
    EXPECT_FALSE(samePose(flown, framePose(clockAfter(3))));
    EXPECT_EQ(bitsOf(flown.angle[0]), bitsOf(framePose(clockAfter(3)).angle[0])) << "forward does not turn";

    Animation between;
    nextFrame(&between, FrameInput{});
    const CameraPose onScreen = nextFrame(&between, FrameInput{}).pose;
    flyFrom(&between, between.frame + 1);
    FreeFlight expected = startFreeFlight(onScreen);
    const CameraPose next = flyFrame(&expected, holding(TURN_LEFT).flight, clockAfter(3), between.aspect);
    EXPECT_TRUE(samePose(nextFrame(&between, holding(TURN_LEFT)).pose, next));

    stopFlying(&between);
    EXPECT_TRUE(samePose(nextFrame(&between, holding(TURN_LEFT)).pose, framePose(clockAfter(4))));
}

// A bookmark puts the camera at its pose exactly, in that very frame, and free flight goes on
// from there; without free flight (the fixed path, a flight) it changes nothing.
TEST(Animation, AJumpInFreeFlightLandsOnThePoseAndFliesOnFromIt) {
    const CameraPose mark = {{0.25f, 1.5f, -2.0f}, {0.75f, -0.5f}, 1};
    FrameInput jump = holding(FLY_FORWARD);
    jump.jump = true;
    jump.jumpPose = mark;

    Animation flying;
    flyFrom(&flying, 1);
    nextFrame(&flying, FrameInput{});
    nextFrame(&flying, holding(TURN_LEFT));
    EXPECT_TRUE(samePose(nextFrame(&flying, jump).pose, mark));
    FreeFlight expected = startFreeFlight(mark);
    const CameraPose next = flyFrame(&expected, holding(FLY_FORWARD).flight, clockAfter(4), flying.aspect);
    EXPECT_TRUE(samePose(nextFrame(&flying, holding(FLY_FORWARD)).pose, next));

    Animation fixed;
    EXPECT_TRUE(samePose(nextFrame(&fixed, jump).pose, framePose(clockAfter(1))));
    Flight flight;
    flight.keys = {{1, {{0.5f, 0.5f, 0.5f}, {0.0f, 0.0f}, 0}}};
    Animation flown;
    flown.flight = &flight;
    EXPECT_TRUE(samePose(nextFrame(&flown, jump).pose, flight.keys[0].pose));
}

}  // namespace
