// The fisheye, equirect and stereo cameras: their directions, their table, their eyes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "filters/trail_filters.h"
#include "render/camera.h"
#include "render/eye_rays.h"
#include "render/fixed_path.h"
#include "render/float_bits.h"
#include "render/frame_step.h"
#include "render/shade_row.h"
#include "render/traverse.h"
#include "tests/frame_support.h"

namespace {

// Every pixel of the table, unfolded, is the definition worked out afresh: the fold, the
// diagonal and the circle's edge are where a table goes wrong.
TEST(EyeRays, TableIsTheDefinitionAtEveryPixel) {
    struct Case {
        Projection projection;
        float fov;
        int width, height;
    } cases[] = {
        {Projection::Fisheye, 180.0f, 1, 1},    {Projection::Fisheye, 180.0f, 2, 2},
        {Projection::Fisheye, 180.0f, 33, 33},  {Projection::Fisheye, 180.0f, 64, 64},
        {Projection::Fisheye, 360.0f, 31, 31},  {Projection::Fisheye, 1.0f, 20, 20},
        {Projection::Fisheye, 217.5f, 101, 101}, {Projection::Equirect, 0.0f, 2, 1},
        {Projection::Equirect, 0.0f, 64, 32},   {Projection::Equirect, 0.0f, 202, 101},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(projectionName(k.projection)) + " " + std::to_string(k.fov) + " " +
                     std::to_string(k.width) + "x" + std::to_string(k.height));
        EyeRays rays;
        keepEyeRays(&rays, k.projection, k.fov, k.width, k.height);
        int inside = 0;
        for (int r = 0; r < k.height; ++r) {
            for (int c = 0; c < k.width; ++c) {
                float expected[3], actual[3];
                const bool seen = eyeRayDefinition(k.projection, k.fov, c, r, k.width, k.height, expected);
                ASSERT_EQ(eyeRayFromTable(rays, c, r, actual), seen) << "(" << c << ", " << r << ")";
                inside += seen;
                if (!seen) continue;
                for (int i = 0; i < 3; ++i) {
                    ASSERT_EQ(bitsOf(actual[i]), bitsOf(expected[i])) << "(" << c << ", " << r << ") component " << i;
                }
            }
        }
        if (k.projection == Projection::Fisheye && k.width > 2) {
            // About pi / 4 of the square is the circle.
            EXPECT_NEAR(inside / static_cast<double>(k.width * k.height), 0.785, 0.06);
        }
    }
}

TEST(EyeRays, DirectionsWhereTheyMustBe) {
    float w[3];
    // An odd fisheye's centre pixel looks along the view axis.
    ASSERT_TRUE(eyeRayDefinition(Projection::Fisheye, 180.0f, 16, 16, 33, 33, w));
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 1.0f);
    // A 180-degree dome's rim looks sideways; the bottom of the frame is the camera's down
    // (+1 as the perspective camera's bottom row is), its right the camera's right.
    ASSERT_TRUE(eyeRayDefinition(Projection::Fisheye, 180.0f, 16, 32, 33, 33, w));
    EXPECT_NEAR(w[1], 1.0f, 0.01f);
    EXPECT_NEAR(w[2], 0.0f, 0.05f);
    ASSERT_TRUE(eyeRayDefinition(Projection::Fisheye, 180.0f, 32, 16, 33, 33, w));
    EXPECT_NEAR(w[0], 1.0f, 0.01f);
    // A 360-degree one's rim looks back.
    ASSERT_TRUE(eyeRayDefinition(Projection::Fisheye, 360.0f, 16, 32, 33, 33, w));
    EXPECT_LT(w[2], -0.99f);
    // Corners are outside the circle.
    EXPECT_FALSE(eyeRayDefinition(Projection::Fisheye, 180.0f, 0, 0, 33, 33, w));
    // The equirect's centre column looks ahead, the first one back, the quarters sideways.
    ASSERT_TRUE(eyeRayDefinition(Projection::Equirect, 0.0f, 32, 15, 64, 32, w));
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_GT(w[2], 0.99f);
    EXPECT_LT(w[1], 0.0f);  // rows above the middle look up, as the perspective camera's do
    ASSERT_TRUE(eyeRayDefinition(Projection::Equirect, 0.0f, 0, 16, 64, 32, w));
    EXPECT_LT(w[2], -0.99f);
    ASSERT_TRUE(eyeRayDefinition(Projection::Equirect, 0.0f, 48, 16, 64, 32, w));
    EXPECT_GT(w[0], 0.99f);
}

// The centre pixel of an odd fisheye frame is the ray along the perspective camera's view
// axis: the same traversal, the same colour.
TEST(EyeRays, FisheyeCentreIsThePerspectiveViewAxis) {
    for (const float clock : {0.5f, 12.0f, 23.0f}) {
        SCOPED_TRACE(clock);
        const CameraPose pose = framePose(clock);
        float axis[3];
        eyeRayDirection(0.0f, 0.0f, frameView(pose, 240, 180), axis);
        const FrameView view = frameView(pose, 33, 33);
        FrameRequest request{1, clock, pose, 0, Camera{}};
        request.camera.projection = Projection::Fisheye;
        std::vector<uint32_t> pixels(33 * 33);
        FrameWorkspace workspace;
        for (const RenderPath path : {RenderPath::Plain, RenderPath::Fast}) {
            drawFrame(request, RenderSetup{nullptr, path, &workspace}, pixels.data(), 33, 33);
            EXPECT_EQ(pixels[16 * 33 + 16], shadeRay(axis, view)) << renderPathName(path);
        }
        const TraversalResult a = traverseRay(view.camera, axis, view.singleAxis);
        float centre[3];
        keepEyeRays(&workspace.eyeRays, Projection::Fisheye, 180.0f, 33, 33);
        ASSERT_TRUE(eyeRayFromTable(workspace.eyeRays, 16, 16, centre));
        float turned[3];
        rotateEyeRay(centre[0], centre[1], centre[2], view, turned);
        const TraversalResult b = traverseRay(view.camera, turned, view.singleAxis);
        EXPECT_EQ(bitsOf(a.distance), bitsOf(b.distance));
        EXPECT_EQ(bitsOf(a.exitParam), bitsOf(b.exitParam));
    }
}

TEST(EyeRays, FisheyeCornersStayBlackUnderTheTrail) {
    FrameRun run{33, 33, &trailFilterNamed("cross"), 0.0f, 4};
    run.camera.projection = Projection::Fisheye;
    const std::vector<uint32_t> last = renderLast(run);
    EXPECT_EQ(last[0], 0u);
    EXPECT_EQ(last[33 * 33 - 1], 0u);
    EXPECT_NE(last[16 * 33 + 16], 0u);
}

// Each eye of a frame: its rows, one eye after the other.
std::vector<uint32_t> eyeOf(const std::vector<uint32_t>& pixels, int eye) {
    const size_t half = pixels.size() / 2;
    return std::vector<uint32_t>(pixels.begin() + static_cast<std::ptrdiff_t>(half * static_cast<size_t>(eye)),
                                 pixels.begin() + static_cast<std::ptrdiff_t>(half * static_cast<size_t>(eye + 1)));
}

// With no distance between them the eyes see the same: and since each is blended and
// smeared alone, no colour of one reaches the other and the two stay equal under the trail.
TEST(Stereo, EyesWithNoDistanceAreTheSame) {
    struct Case {
        Projection projection;
        StereoLayout stereo;
        int width, height;
    } cases[] = {{Projection::Perspective, StereoLayout::TopBottom, 48, 36},
                 {Projection::Perspective, StereoLayout::SideBySide, 96, 36},
                 {Projection::Equirect, StereoLayout::TopBottom, 64, 64},
                 {Projection::Fisheye, StereoLayout::SideBySide, 66, 33}};
    for (const Case& k : cases) {
        for (const char* filter : {"cross", "quad"}) {
            SCOPED_TRACE(std::string(projectionName(k.projection)) + " " + stereoName(k.stereo) + " " + filter);
            FrameRun run{k.width, k.height, &trailFilterNamed(filter), 0.0f, 3};
            run.camera = {k.projection, 180.0f, k.stereo, 0.0f};
            const std::vector<uint32_t> pixels = renderLast(run);
            EXPECT_EQ(eyeOf(pixels, 0), eyeOf(pixels, 1));
            run.camera.eyeDistance = DEFAULT_EYE_DISTANCE;
            const std::vector<uint32_t> apart = renderLast(run);
            EXPECT_NE(eyeOf(apart, 0), eyeOf(apart, 1));
        }
    }
}

// The left eye of a stereo frame is the mono frame of a camera moved left by half the distance.
TEST(Stereo, EyesStandAlongTheCamerasRight) {
    const CameraPose pose = framePose(7.0f);
    Camera camera;
    camera.stereo = StereoLayout::TopBottom;
    camera.eyeDistance = 0.25f;
    const CameraPose left = eyePose(camera, pose, 0), right = eyePose(camera, pose, 1);
    float apart[3], axis[3], screenRight[3];
    for (int k = 0; k < 3; ++k) apart[k] = right.position[k] - left.position[k];
    const FrameView view = frameView(pose, 4, 3);
    rotateEyeRay(0.0f, 0.0f, 1.0f, view, axis);
    eyeRayDirection(1.0f, 0.0f, view, screenRight);  // a point right of the axis on screen
    float length = 0.0f, along = 0.0f, towardsRight = 0.0f;
    for (int k = 0; k < 3; ++k) {
        length += apart[k] * apart[k];
        along += apart[k] * axis[k];
        towardsRight += apart[k] * screenRight[k];
    }
    EXPECT_NEAR(std::sqrt(length), 0.25f, 1e-6f);
    EXPECT_NEAR(along, 0.0f, 1e-6f);
    EXPECT_GT(towardsRight, 0.1f);
    EXPECT_EQ(left.angle[0], pose.angle[0]);
    camera.stereo = StereoLayout::None;
    EXPECT_TRUE(samePose(eyePose(camera, pose, 0), pose));
}

TEST(Stereo, SideBySideComposesAndSeparates) {
    Camera camera;
    camera.stereo = StereoLayout::SideBySide;
    // 4x2: eyes of 2x2, stacked in the buffer.
    const std::vector<uint32_t> buffer = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint32_t> frame(8), back(8);
    composeEyes(camera, buffer.data(), frame.data(), 4, 2);
    EXPECT_EQ(frame, (std::vector<uint32_t>{1, 2, 5, 6, 3, 4, 7, 8}));
    separateEyes(camera, frame.data(), back.data(), 4, 2);
    EXPECT_EQ(back, buffer);
}

TEST(Camera, SizesAndValuesItCannotTake) {
    struct Case {
        Camera camera;
        int width, height;
        const char* error;  // a word of it; null: none
    } cases[] = {
        {{}, 240, 180, nullptr},
        {{Projection::Fisheye}, 64, 64, nullptr},
        {{Projection::Fisheye}, 64, 48, "square"},
        {{Projection::Equirect}, 128, 64, nullptr},
        {{Projection::Equirect}, 128, 128, "twice as wide"},
        {{Projection::Equirect, 180.0f, StereoLayout::TopBottom}, 128, 128, nullptr},
        {{Projection::Perspective, 180.0f, StereoLayout::TopBottom}, 240, 181, "even height"},
        {{Projection::Perspective, 180.0f, StereoLayout::SideBySide}, 241, 180, "even width"},
        {{Projection::Fisheye, 180.0f, StereoLayout::SideBySide}, 128, 64, nullptr},
        {{Projection::Fisheye, 180.0f, StereoLayout::TopBottom}, 128, 64, "square"},
        {{Projection::Fisheye, 0.5f}, 64, 64, "1 to 360"},
        {{Projection::Fisheye, 360.5f}, 64, 64, "1 to 360"},
        {{Projection::Fisheye, std::nanf("")}, 64, 64, "1 to 360"},
        {{Projection::Perspective, 180.0f, StereoLayout::TopBottom, -0.1f}, 64, 64, "eye distance"},
    };
    for (const Case& c : cases) {
        const char* error = cameraSizeError(c.camera, c.width, c.height);
        SCOPED_TRACE(cameraText(c.camera) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        if (!c.error) {
            EXPECT_EQ(error, nullptr) << error;
        } else {
            ASSERT_NE(error, nullptr);
            EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
        }
    }
    Camera camera{Projection::Fisheye, 220.0f, StereoLayout::TopBottom, 0.007f};
    EXPECT_EQ(cameraText(camera), "fisheye 220, top-bottom 0.007");
    EXPECT_EQ(cameraText(Camera{}), "perspective");
}

}  // namespace
