// Flight files, keyframed flights and free flight: text that reads back to the same bits,
// bad files refused with the line and the reason, interpolation exact at the keys and pinned
// between them, and free flight as a pure function of its input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "flight/flight_file.h"
#include "flight/flight_keys.h"
#include "flight/free_flight.h"
#include "flight/gamepad.h"
#include "flight/keyframes.h"
#include "host/input.h"
#include "render/fixed_path.h"
#include "render/float_bits.h"
#include "render/shade_row.h"
#include "tests/frame_support.h"
#include "tests/test_support.h"

namespace {

// Parses the text as a file named "f.txt", the name every expected error message starts with; a
// refusal fails the test without stopping it, printing the parser's message, and the flight is
// returned as the parser left it.
Flight parsed(const std::string& text) {
    Flight flight;
    std::string error;
    EXPECT_TRUE(parseFlight(text, "f.txt", &flight, &error)) << error;
    return flight;
}

// Round-trips 50000 finite floats through flight lines: first the edge values (both zeros, the
// smallest denormal and normal, the most negative finite float, and values with no short decimal
// form), then random bit patterns.
TEST(FlightFile, EveryFiniteFloatAndTheRawFlagReadBack) {
    std::mt19937 rng(11);
    std::vector<float> values = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::min(), 0.1f, 1.0f / 3.0f, 16777217.0f, 524288.0f};
    // Random 32-bit patterns read as floats reach every exponent, denormals included; infinities
    // and NaN are dropped because the parser refuses them.
    while (values.size() < 50000) {
        const float x = floatOf(static_cast<uint32_t>(rng()));
        if (std::isfinite(x)) values.push_back(x);
    }
    std::string text = flightHeader();
    std::vector<FlightKey> keys;
    // Each key takes five consecutive values; i + 5 <= size keeps the last pose whole, so 50000
    // values give 10000 keys. Frames run 1, 2, 3… and strictly increase, as the parser demands.
    // Since i steps by 5, i % 2 alternates singleAxis 0, 1, 0… and i % 3 == 0 marks every third
    // key raw (i = 0, 15, 30).
    for (size_t i = 0; i + 5 <= values.size(); i += 5) {
        const CameraPose pose{{values[i], values[i + 1], values[i + 2]}, {values[i + 3], values[i + 4]},
                              static_cast<int32_t>(i % 2)};
        keys.push_back({static_cast<int>(i / 5 + 1), pose, i % 3 == 0});
        text += flightLine(keys.back().frame, pose, keys.back().raw);
    }
    const Flight flight = parsed(text);
    ASSERT_EQ(flight.keys.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(flight.keys[i].frame, keys[i].frame);
        ASSERT_EQ(flight.keys[i].raw, keys[i].raw);
        // samePose is used rather than ==, and the message prints the line as written, so a value
        // that reads back differently can be reproduced from the text.
        ASSERT_TRUE(samePose(flight.keys[i].pose, keys[i].pose)) << "line " << i + 2 << ": " << flightLine(keys[i].frame, keys[i].pose, keys[i].raw);
    }
}

// One input holds a UTF-8 byte order mark, CRLF endings, a comment, a blank line and a line of
// spaces and a tab, tab and double-space separators, hexadecimal floats and a last line with no
// newline. 0x1.8p-3 is 1.5 × 2^-3 = 0.1875 and -0x1p+2 is -4, both exact.
TEST(FlightFile, HexadecimalFloatsCommentsBlankLinesCrlfAndAByteOrderMark) {
    const Flight flight = parsed("\xEF\xBB\xBF# a flight\r\n\r\n  \t\r\n7\t0x1.8p-3 -0x1p+2 1e-3  0.5 -0 1\r\n# done\n9 1 2 3 4 5 0");
    ASSERT_EQ(flight.keys.size(), 2u);
    EXPECT_EQ(flight.keys[0].frame, 7);
    EXPECT_EQ(flight.keys[0].pose.position[0], 0.1875f);
    EXPECT_EQ(flight.keys[0].pose.position[1], -4.0f);
    EXPECT_EQ(flight.keys[0].pose.position[2], 0.001f);
    // Compared by bits because -0.0f == 0.0f holds under float equality and would hide a lost
    // sign.
    EXPECT_EQ(bitsOf(flight.keys[0].pose.angle[1]), 0x80000000u);  // -0 stays -0
    EXPECT_EQ(flight.keys[0].pose.singleAxis, 1);
    EXPECT_EQ(flight.keys[1].frame, 9);
}

// One refused file: the expected message is compared after the "f.txt:" prefix, so it begins with
// the line number where the parser stopped.
struct BadFlightCase {
    const char* label;
    const char* text;
    const char* message;  // what follows "f.txt:"
};

class BadFlightTest : public testing::TestWithParam<BadFlightCase> {};

// The parser must both report failure and fill the error text.
TEST_P(BadFlightTest, RefusedWithTheLineAndTheReason) {
    Flight flight;
    std::string error;
    EXPECT_FALSE(parseFlight(GetParam().text, "f.txt", &flight, &error));
    EXPECT_EQ(error, std::string("f.txt:") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFlightTest,
    testing::Values(
        BadFlightCase{"Empty", "", "1: the flight holds no poses"},
        BadFlightCase{"CommentsOnly", "# nothing\n\n# here\n", "3: the flight holds no poses"},
        BadFlightCase{"TruncatedLine", "1 0 0 0 0 0 0\n2 0.5 0.5\n",
                      "2: the line is cut short: 3 of the 7 fields (frame p0 p1 p2 a1 a2 single)"},
        BadFlightCase{"ExtraField", "1 0 0 0 0 0 0 1 speed=2\n", "1: unknown field 'speed=2' after the 8 fields"},
        BadFlightCase{"RawNotAFlag", "1 0 0 0 0 0 0 speed=2\n", "1: raw: expected 0 or 1, got 'speed=2'"},
        BadFlightCase{"WordForNumber", "1 0 zero 0 0 0 0\n", "1: p1: expected a number, got 'zero'"},
        BadFlightCase{"TrailingJunk", "1 0 0 0 0.5deg 0 0\n", "1: a1: expected a number, got '0.5deg'"},
        BadFlightCase{"Infinity", "1 0 0 0 0 inf 0\n", "1: a2: 'inf' is not a finite number"},
        BadFlightCase{"Nan", "1 -nan 0 0 0 0 0\n", "1: p0: '-nan' is not a finite number"},
        BadFlightCase{"TooLargeForAFloat", "1 0 0 1e39 0 0 0\n",
                      "1: p2: '1e39' is beyond single precision (at most 3.4028235e+38)"},
        BadFlightCase{"FrameZero", "0 0 0 0 0 0 0\n", "1: frame: expected a whole decimal number from 1 to 2147483647, got '0'"},
        BadFlightCase{"FrameFraction", "1.5 0 0 0 0 0 0\n",
                      "1: frame: expected a whole decimal number from 1 to 2147483647, got '1.5'"},
        BadFlightCase{"FrameTooLarge", "2147483648 0 0 0 0 0 0\n",
                      "1: frame: expected a whole decimal number from 1 to 2147483647, got '2147483648'"},
        BadFlightCase{"SingleNotAFlag", "1 0 0 0 0 0 2\n", "1: single: expected 0 or 1, got '2'"},
        BadFlightCase{"Repeated", "1 0 0 0 0 0 0\n# again\n1 0 0 0 0 0 0\n", "3: frame 1 is repeated: frames must increase"},
        BadFlightCase{"OutOfOrder", "5 0 0 0 0 0 0\n4 0 0 0 0 0 0\n", "2: frame 4 comes after frame 5: frames must increase"},
        // Keys this large make infinities and NaN between them: nothing a camera can be.
        BadFlightCase{"CurveBeyondSinglePrecision", "1 3e38 0 0 0 0 0\n5 -3e38 0 0 0 0 0\n",
                      " frames 2-4 lie on a curve through frame 1, whose values beyond 1e37 would take it past "
                      "single precision"}),
    CaseLabel());

// A key with frames to fill on neither side is no curve's: a flight of every frame may hold
// any finite value; and the curve of the largest keys allowed stays finite.
TEST(Keyframes, LargeValuesOnlyWhereACurvePassesThrough) {
    // Keys at adjacent frames leave no frame between them to interpolate, so ±3e38 is accepted
    // here while the same values at frames 1 and 5 are refused.
    EXPECT_EQ(parsed("1 3e38 0 0 0 0 0\n2 -3e38 0 0 0 0 0\n").keys.size(), 2u);
    // Keys alternating between +1e37 and -1e37, with gaps of 3, 4 and 1 frames, give the widest
    // swings allowed; every frame from 1 to 9, keys and in-between frames, must stay finite.
    const Flight flight = parsed("1 1e37 -1e37 1e37 -1e37 1e37 0\n4 -1e37 1e37 -1e37 1e37 -1e37 0\n"
                                 "8 1e37 -1e37 1e37 -1e37 1e37 0\n9 -1e37 1e37 -1e37 1e37 -1e37 0\n");
    for (int frame = 1; frame <= 9; ++frame) {
        const CameraPose pose = flightPose(flight, frame);
        for (const float v : {pose.position[0], pose.position[1], pose.position[2], pose.angle[0], pose.angle[1]}) {
            EXPECT_TRUE(std::isfinite(v)) << frame;
        }
    }
}

// The 13 characters of a valid line plus 5000 spaces pass the 1024-character limit; the line is
// refused although everything after the fields is whitespace.
TEST(FlightFile, AnEndlessLineIsRefused) {
    Flight flight;
    std::string error;
    EXPECT_FALSE(parseFlight("1 0 0 0 0 0 0" + std::string(5000, ' ') + "\n", "f.txt", &flight, &error));
    EXPECT_EQ(error, "f.txt:1: the line is longer than 1024 characters");
}

// Three keys far apart: exact at each, held before the first, on the curve between.
Flight threeKeys() {
    // Keys at frames 10, 40 and 100; only the middle key has singleAxis 1.
    return parsed("10 0.5 0.5 0.5 0 0 0\n40 0.6 2 0.45 0.3 -0.2 1\n100 0.4 5 0.55 0.1 0.4 0\n");
}

// The last frame is the last key's frame; frames 1, 5 and 9, before the first key, hold its pose
// unchanged.
TEST(Keyframes, ExactAtTheKeysHeldBeforeTheFirstEndsAtTheLast) {
    const Flight flight = threeKeys();
    EXPECT_EQ(flightLastFrame(flight), 100);
    for (const FlightKey& key : flight.keys) EXPECT_TRUE(samePose(flightPose(flight, key.frame), key.pose)) << key.frame;
    for (const int frame : {1, 5, 9}) EXPECT_TRUE(samePose(flightPose(flight, frame), flight.keys[0].pose)) << frame;
}

// Exact bit patterns pin the interpolated floats, so any change in the arithmetic or its order
// shows. singleAxis is not blended: frames 11 and 25 keep key 10's 0, and frames 41 and 99 take
// key 40's 1.
TEST(Keyframes, BetweenTheKeysPinnedAsBitPatterns) {
    const Flight flight = threeKeys();
    struct {
        int frame;
        uint32_t bits[5];  // p0 p1 p2 a1 a2
        int32_t singleAxis;
    } cases[] = {
        {11, {0x3f007ef2u, 0x3f069d03u, 0x3eff810eu, 0x3bb76123u, 0xbb827718u}, 0},
        {25, {0x3f100000u, 0x3f880000u, 0x3ef00001u, 0x3e266667u, 0xbe0ccccdu}, 0},
        {41, {0x3f195bc8u, 0x400273e1u, 0x3ee6a438u, 0x3e99f132u, 0xbe4913bdu}, 1},
        {99, {0x3ecdb3dau, 0x409f2ac1u, 0x3f0c9308u, 0x3dd07750u, 0x3eca1970u}, 1},
    };
    for (const auto& c : cases) {
        const CameraPose pose = flightPose(flight, c.frame);
        const float values[5] = {pose.position[0], pose.position[1], pose.position[2], pose.angle[0], pose.angle[1]};
        // k runs over the fields in the order p0 p1 p2 a1 a2, the order of the bits array; a
        // failure prints the bits in hex and the value.
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(bitsOf(values[k]), c.bits[k]) << "frame " << c.frame << " field " << k << ": " << std::hex
                                                    << bitsOf(values[k]) << " (" << values[k] << ")";
        }
        EXPECT_EQ(pose.singleAxis, c.singleAxis) << "frame " << c.frame;
    }
}

// One key per frame, 300 in all, with no frame between keys to interpolate, so every frame must
// return its written pose exactly after the text round trip.
TEST(Keyframes, AFlightOfEveryFrameReplaysItsPoses) {
    std::string text;
    float t = 0.0f;
    std::vector<CameraPose> poses;
    for (int frame = 1; frame <= 300; ++frame) {
        t = t + CLOCK_STEP;
        poses.push_back(framePose(t));
        text += flightLine(frame, poses.back(), false);
    }
    const Flight flight = parsed(text);
    for (int frame = 1; frame <= 300; ++frame) {
        ASSERT_TRUE(samePose(flightPose(flight, frame), poses[static_cast<size_t>(frame - 1)])) << frame;
    }
}

// Sets bit c for each control held; a control's value is its bit position, so each must be below
// 32.
FlightInput holding(std::initializer_list<FlightControl> controls) {
    FlightInput input;
    for (const FlightControl c : controls) input.controls |= 1u << c;
    return input;
}

// Holding forward for one frame moves the camera by FLIGHT_STEP along the eye ray through the
// centre column, found with the same 4:3 view, and leaves the angles alone.
TEST(FreeFlight, ForwardFliesTowardsTheCentreOfTheFrame) {
    const CameraPose start{{0.5f, 0.5f, 0.5f}, {0.4f, -0.3f}, 0};
    FreeFlight flight = startFreeFlight(start);
    const float aspect = 4.0f / 3.0f;
    const CameraPose moved = flyFrame(&flight, holding({FLY_FORWARD}), 1.0f, aspect);
    float centre[3];
    eyeRayDirection(aspect - 1.0f, 0.0f, frameView(start, 4, 3), centre);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(moved.position[k] - start.position[k], centre[k] * FLIGHT_STEP, 1e-7f) << k;
    }
    EXPECT_EQ(moved.angle[0], start.angle[0]);
    // One frame back: where it started, but for the rounding.
    const CameraPose back = flyFrame(&flight, holding({FLY_BACK}), 1.0f, aspect);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.position[k], start.position[k], 1e-6f);
}

// Each wheel notch doubles the step: wheel 2 gives FLIGHT_STEP × 4, compared exactly. A wheel of
// -100 stops at speed level -FASTEST_LEVEL.
TEST(FreeFlight, WheelDoublesTheSpeedWithinItsRange) {
    const CameraPose start{{0.5f, 0.5f, 0.5f}, {0.0f, 0.0f}, 0};
    FreeFlight flight = startFreeFlight(start);
    FlightInput faster = holding({FLY_RIGHT});
    faster.wheel = 2;
    const CameraPose moved = flyFrame(&flight, faster, 1.0f, 1.0f);
    // Straight ahead along axis 0 (both angles 0): right is axis 1.
    EXPECT_EQ(moved.position[1], 0.5f + FLIGHT_STEP * 4.0f);
    // No controls are held, so only the wheel acts and the position change is not checked.
    FlightInput slowest;
    slowest.wheel = -100;
    flyFrame(&flight, slowest, 1.0f, 1.0f);
    EXPECT_EQ(flight.speedLevel, -FASTEST_LEVEL);
}

// After free flight, GIVE_BACK returns the fixed path's pose for the given clock, and an empty
// input keeps following it.
TEST(FreeFlight, BackspaceGivesTheCameraToTheFixedPathAndAControlTakesItAgain) {
    FreeFlight flight = startFreeFlight(framePose(5.0f));
    flyFrame(&flight, holding({TURN_LEFT, FLY_UP}), 5.1f, 1.5f);
    EXPECT_TRUE(samePose(flyFrame(&flight, holding({GIVE_BACK}), 6.0f, 1.5f), framePose(6.0f)));
    EXPECT_TRUE(samePose(flyFrame(&flight, FlightInput{}, 7.0f, 1.5f), framePose(7.0f)));
    // A control takes the camera back from the fixed path's pose at that clock: the pose is
    // framePose(8) with only singleAxis flipped, position bit for bit the same.
    const CameraPose toggled = flyFrame(&flight, holding({TOGGLE_SINGLE_AXIS}), 8.0f, 1.5f);
    EXPECT_EQ(toggled.singleAxis, 1 - framePose(8.0f).singleAxis);
    EXPECT_EQ(bitsOf(toggled.position[1]), bitsOf(framePose(8.0f).position[1]));
    // Steering again: the clock no longer moves the camera.
    EXPECT_TRUE(samePose(flyFrame(&flight, FlightInput{}, 9.0f, 1.5f), toggled));
}

// Two runs of 400 frames from the same start and the same mix of moves, turns, drags and a wheel
// notch every 50 frames must give identical poses, so the result rests on no hidden state or
// timing beyond the inputs.
TEST(FreeFlight, ThePoseIsAPureFunctionOfTheInputs) {
    auto fly = [] {
        FreeFlight flight = startFreeFlight(framePose(2.0f));
        std::vector<CameraPose> poses;
        for (int i = 0; i < 400; ++i) {
            FlightInput input = holding({FLY_FORWARD, i % 3 ? TURN_RIGHT : TURN_UP, i % 7 ? FLY_LEFT : FLY_FAST});
            input.dragX = i % 11 - 5;
            input.dragY = i % 5 - 2;
            input.wheel = i % 50 == 0 ? 1 : 0;
            poses.push_back(flyFrame(&flight, input, 2.0f + static_cast<float>(i), 16.0f / 9.0f));
        }
        return poses;
    };
    const std::vector<CameraPose> a = fly(), b = fly();
    for (size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(samePose(a[i], b[i])) << i;
}

// The page and the window host fly by one table: every key in it is one the window host
// knows, and every control has a key.
TEST(FlightKeys, EveryKeyIsAWindowKeyAndEveryControlHasOne) {
    // Each table key's code must equal, by strcmp, the code of some HostKey; the bits gathered
    // must then equal all FLIGHT_CONTROL_COUNT low bits, so every control is bound at least once.
    uint32_t bound = 0;
    for (size_t i = 0; i < FLIGHT_KEY_COUNT; ++i) {
        bool known = false;
        for (int k = 0; k < KEY_COUNT; ++k) known = known || std::strcmp(hostKeyCode(static_cast<HostKey>(k)), FLIGHT_KEYS[i].code) == 0;
        EXPECT_TRUE(known) << FLIGHT_KEYS[i].code;
        bound |= 1u << FLIGHT_KEYS[i].control;
    }
    EXPECT_EQ(bound, (1u << FLIGHT_CONTROL_COUNT) - 1);
}

}  // namespace

namespace {

// The controls and drag a pad state should add to the input.
struct GamepadCase {
    const char* label;
    GamepadState pad;
    uint32_t controls;
    int dragX;
    int dragY;
};

class GamepadMappingTest : public testing::TestWithParam<GamepadCase> {};

// Sticks count past the dead zone, triggers from half way; the right stick drags whole pixels
// in proportion, never more than pushed all the way, and a NaN from a broken driver is rest.
TEST_P(GamepadMappingTest, ThePadHoldsTheControlsOfItsSticksAndTriggers) {
    // The input starts with FLY_FAST held and dragX 1, so the test also checks that addGamepad ORs
    // in controls and adds to the drag instead of replacing them.
    const GamepadCase& c = GetParam();
    FlightInput input;
    input.controls = 1u << FLY_FAST;
    input.dragX = 1;
    addGamepad(c.pad, &input);
    EXPECT_EQ(input.controls, c.controls | 1u << FLY_FAST);
    EXPECT_EQ(input.dragX, 1 + c.dragX);
    EXPECT_EQ(input.dragY, c.dragY);
}

// Builds a pad state from left stick, right stick, left and right trigger values, in that order.
GamepadState pad(float lx, float ly, float rx, float ry, float lt, float rt) {
    GamepadState p;
    p.leftX = lx;
    p.leftY = ly;
    p.rightX = rx;
    p.rightY = ry;
    p.leftTrigger = lt;
    p.rightTrigger = rt;
    return p;
}

// Sticks at 0.25 and triggers at 0.5 count for nothing, while 0.3 on a stick and 0.6 on a trigger
// count. Left stick y -1 flies forward and +0.9 back, x -0.3 flies left and 1 right; left trigger
// flies down, right trigger up. Right stick -0.5 drags -STICK_TURN_PIXELS / 2, and values of 3 and
// -7 stop at ±STICK_TURN_PIXELS.
INSTANTIATE_TEST_SUITE_P(
    Pads, GamepadMappingTest,
    testing::Values(GamepadCase{"AtRest", pad(0, 0, 0, 0, 0, 0), 0, 0, 0},
                    GamepadCase{"InTheDeadZone", pad(0.25f, -0.25f, 0.25f, -0.2f, 0.5f, 0.5f), 0, 0, 0},
                    GamepadCase{"ForwardLeftDown", pad(-0.3f, -1, 0, 0, 0.6f, 0), (1u << FLY_FORWARD) |
                                (1u << FLY_LEFT) | (1u << FLY_DOWN), 0, 0},
                    GamepadCase{"BackRightUp", pad(1, 0.9f, 0, 0, 0, 1), (1u << FLY_BACK) | (1u << FLY_RIGHT) |
                                (1u << FLY_UP), 0, 0},
                    GamepadCase{"TurnInProportion", pad(0, 0, -0.5f, 1, 0, 0), 0, -STICK_TURN_PIXELS / 2,
                                STICK_TURN_PIXELS},
                    GamepadCase{"PastTheEndIsTheEnd", pad(0, 0, 3, -7, 0, 0), 0, STICK_TURN_PIXELS,
                                -STICK_TURN_PIXELS},
                    GamepadCase{"NaNIsRest", pad(NAN, NAN, NAN, NAN, NAN, NAN), 0, 0, 0}),
    CaseLabel());

}  // namespace
