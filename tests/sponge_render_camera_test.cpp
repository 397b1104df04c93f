// The fisheye, equirect and stereo cameras from the command line: sizes that follow the camera
// or are refused with the reason, stereo frames composed as players expect, and sequences that
// go on (--resume) and join (--part, --join) exactly with the eyes apart in the buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tools/plumbing/image_codec.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Every argument list gets --quiet appended before the program at SPONGE_RENDER_PATH runs;
// StereoVideosSayTheirLayout calls runProgram itself without --quiet, and its checks read the
// program's standard error text.
ProgramResult render(std::vector<std::string> args) {
    args.push_back("--quiet");
    return runProgram(SPONGE_RENDER_PATH, args);
}

// A failed read is recorded as a test failure naming the path but does not stop the test, so the
// image comes back as readImage left it and later comparisons against it fail as well.
RgbImage readOrFail(const std::string& path) {
    RgbImage image;
    EXPECT_TRUE(readImage(path, &image)) << path;
    return image;
}

// Columns [x, x + width) of rows [y, y + height).
std::string region(const RgbImage& image, int x, int y, int width, int height) {
    // Pixels take three bytes each and rows are packed with no padding, so row r of the region
    // starts at byte (r * image.width + x) * 3. Example: in a 96-wide image, region(image, 48, 0,
    // 48, 36) takes 144 bytes from offset 144 of row 0, then 144 bytes from offset 432 of row 1,
    // and so on. The size_t casts keep that product out of int arithmetic.
    std::string out;
    for (int r = y; r < y + height; ++r) {
        out += image.rgb.substr((static_cast<size_t>(r) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3,
                                static_cast<size_t>(width) * 3);
    }
    return out;
}

// One refusal case: label names the instance, args is the command line that must be refused, and
// message is the exact text expected after the program's prefix.
struct Refused {
    const char* label;
    std::vector<std::string> args;
    const char* message;  // the whole line after "sponge-render: "
};

class RefusedCameraTest : public testing::TestWithParam<Refused> {};

// Each case gets an --output in a fresh directory, so the refusal has to come from the camera,
// stereo or size arguments rather than from a missing output; the whole of standard error must be
// the single prefixed line with its newline, and the exit status 2.
TEST_P(RefusedCameraTest, ExitsTwoWithTheReason) {
    const Refused& c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", freshTestDir() + "/f.png"});
    const ProgramResult r = render(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("sponge-render: ") + c.message + "\n");
}

// The cases cover frame shapes that do not fit the camera or stereo layout, --fov and
// --eye-distance out of range or not numbers, options given without the mode they belong to, and
// unknown names. In the fisheye top-bottom case, 64x64 passes the even-height rule, yet each eye
// would be 64x32 and not square.
INSTANTIATE_TEST_SUITE_P(
    Cameras, RefusedCameraTest,
    testing::Values(
        Refused{"fisheye_not_square", {"--camera", "fisheye", "--size", "240x180"},
                "--size 240x180: a fisheye frame is square"},
        Refused{"equirect_not_two_to_one", {"--camera", "equirect", "--size", "300x180"},
                "--size 300x180: an equirect frame is twice as wide as high"},
        Refused{"top_bottom_odd_height", {"--stereo", "top-bottom", "--size", "240x181"},
                "--size 240x181: a top-bottom stereo frame needs an even height: the two eyes share it"},
        Refused{"side_by_side_odd_width", {"--stereo", "side-by-side", "--size", "241x180"},
                "--size 241x180: a side-by-side stereo frame needs an even width: the two eyes share it"},
        Refused{"fisheye_eyes_not_square", {"--camera", "fisheye", "--stereo", "top-bottom", "--size", "64x64"},
                "--size 64x64: a fisheye eye is square: a top-bottom frame is twice as high as wide"},
        Refused{"fov_below", {"--camera", "fisheye", "--fov", "0.5"},
                "--fov: expected the fisheye's degrees across its circle, 1 to 360, got '0.5'"},
        Refused{"fov_above", {"--camera", "fisheye", "--fov", "361"},
                "--fov: expected the fisheye's degrees across its circle, 1 to 360, got '361'"},
        Refused{"fov_not_a_number", {"--camera", "fisheye", "--fov", "wide"},
                "--fov: expected the fisheye's degrees across its circle, 1 to 360, got 'wide'"},
        Refused{"fov_without_fisheye", {"--fov", "90"}, "--fov: only --camera fisheye has a field of view to set"},
        Refused{"eye_distance_without_stereo", {"--eye-distance", "0.01"},
                "--eye-distance: only a stereo frame (--stereo) has two eyes"},
        Refused{"eye_distance_negative", {"--stereo", "top-bottom", "--eye-distance", "-1"},
                "--eye-distance: expected world units from 0 to 1 (the tunnel is a third of a unit wide), got '-1'"},
        Refused{"unknown_camera", {"--camera", "orthographic"},
                "--camera: expected perspective, fisheye, equirect, got 'orthographic'"},
        Refused{"unknown_stereo", {"--stereo", "anaglyph"},
                "--stereo: expected none, top-bottom, side-by-side, got 'anaglyph'"}),
    CaseLabel());

// Without --size, the fisheye frame is 180x180 whatever its --fov, equirect top-bottom is 360x360
// (two 360x180 eyes stacked), and perspective side-by-side is 480x180 (two 240x180 eyes). The
// projection text records camera, layout and eye distance, with 0.007 when --eye-distance is not
// given.
TEST(Cameras, WithoutSizeTheFrameFollowsTheCamera) {
    const std::string dir = freshTestDir();
    struct {
        std::vector<std::string> args;
        int width, height;
        const char* projection;
    } cases[] = {
        {{"--camera", "fisheye"}, 180, 180, "fisheye 180"},
        {{"--camera", "fisheye", "--fov", "220"}, 180, 180, "fisheye 220"},
        {{"--camera", "equirect", "--stereo", "top-bottom"}, 360, 360, "equirect, top-bottom 0.007"},
        {{"--stereo", "side-by-side", "--eye-distance", "0.01"}, 480, 180, "perspective, side-by-side 0.01"},
    };
    // Every case writes the same f.png, so each case reads only the file its own run just wrote
    // over.
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", dir + "/f.png"});
        const ProgramResult r = render(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ImageRead image;
        std::string error;
        ASSERT_TRUE(readImageFile(dir + "/f.png", &image, &error)) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // If the key appears more than once, the last value found is the one compared.
        const std::string* projection = nullptr;
        for (const auto& [key, value] : image.text) {
            if (key == "sponge:projection") projection = &value;
        }
        ASSERT_NE(projection, nullptr);
        EXPECT_EQ(*projection, c.projection);
    }
}

// The eyes of a side-by-side frame are those of the top-bottom frame with eyes of the same size:
// the left one on the left (on top), the right one on the right (below).
TEST(Cameras, SideBySideIsTopBottomComposedAcross) {
    // Both renders use eyes of 48x36: the 96x36 side-by-side frame places them across, the 48x72
    // top-bottom frame stacks them. The last check requires the two eyes to differ, so an eye
    // distance of 0.05 must change the picture.
    const std::string dir = freshTestDir();
    const std::vector<std::string> common = {"--frames", "40", "--eye-distance", "0.05"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--stereo", "side-by-side", "--size", "96x36", "--output", dir + "/sbs.png"});
    ASSERT_EQ(render(args).status, 0);
    args = common;
    args.insert(args.end(), {"--stereo", "top-bottom", "--size", "48x72", "--output", dir + "/tb.png"});
    ASSERT_EQ(render(args).status, 0);
    const RgbImage sbs = readOrFail(dir + "/sbs.png"), tb = readOrFail(dir + "/tb.png");
    EXPECT_EQ(region(sbs, 0, 0, 48, 36), region(tb, 0, 0, 48, 36));
    EXPECT_EQ(region(sbs, 48, 0, 48, 36), region(tb, 0, 36, 48, 36));
    EXPECT_NE(region(sbs, 0, 0, 48, 36), region(sbs, 48, 0, 48, 36));
}

// A side-by-side sequence goes on from its last frame on disk, and joins from its parts, as if
// it had been rendered in one run: the frame read is taken apart into its eyes again.
TEST(Cameras, StereoSequencesResumeAndJoinExactly) {
    // Three runs of the same camera write to whole, resumed and parts, and every frame they
    // produce is later compared.
    const std::string dir = freshTestDir();
    for (const char* sub : {"whole", "resumed", "parts"}) fs::create_directories(dir + "/" + sub);
    const std::vector<std::string> camera = {"--camera", "equirect", "--stereo", "side-by-side", "--size", "96x24",
                                             "--eye-distance", "0.05"};
    auto run = [&](const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args = camera;
        args.insert(args.end(), {"--output", dir + "/" + out + "/f-%d.png"});
        args.insert(args.end(), more.begin(), more.end());
        return render(args);
    };
    ASSERT_EQ(run("whole", {"--frames", "700"}).status, 0);
    // The resumed sequence is first stopped after 350 frames; the --resume run then has to reach
    // 700 from the frames already on disk.
    ASSERT_EQ(run("resumed", {"--frames", "350"}).status, 0);
    const ProgramResult resumed = run("resumed", {"--frames", "700", "--resume"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    // The second half is rendered before the first, so the join cannot depend on the parts being
    // rendered in order.
    for (const char* part : {"2/2", "1/2"}) ASSERT_EQ(run("parts", {"--frames", "700", "--part", part}).status, 0);
    std::vector<std::string> join = camera;
    join.insert(join.end(), {"--frames", "700", "--join", dir + "/parts/f-%d.png"});
    const ProgramResult joined = render(join);
    ASSERT_EQ(joined.status, 0) << joined.err;
    // Frame numbers in the f-%d names run from 1 to 700; every frame of the resumed and joined
    // sequences must match the whole run byte for byte.
    for (int frame = 1; frame <= 700; frame += 1) {
        const std::string name = "/f-" + std::to_string(frame) + ".png";
        const RgbImage whole = readOrFail(dir + "/whole" + name);
        ASSERT_EQ(whole.rgb, readOrFail(dir + "/resumed" + name).rgb) << "resumed, frame " << frame;
        ASSERT_EQ(whole.rgb, readOrFail(dir + "/parts" + name).rgb) << "joined, frame " << frame;
    }
    // Frames of another camera are not gone on from.
    const ProgramResult other = render({"--stereo", "side-by-side", "--size", "96x24", "--frames", "800", "--resume",
                                        "--output", dir + "/whole/f-%d.png"});
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("it was rendered with the projection 'equirect, side-by-side 0.05', this command's is "
                             "'perspective, side-by-side 0.007'"),
              std::string::npos)
        << other.err;
}

}  // namespace

namespace {

// Matroska and WebM say which eye is where, so that players show each to its own eye; an MP4
// cannot be told by ffmpeg, and neither can a 360-degree picture: that is said.
TEST(Cameras, StereoVideosSayTheirLayout) {
    // An empty notice means standard error must be empty, and an empty stereoMode means the probed
    // stereo_mode tag must come back empty, as expected for the MP4.
    const std::string dir = freshTestDir();
    struct {
        std::vector<std::string> args;
        const char* file;
        const char* stereoMode;
        const char* notice;  // a part of it; "": none
    } cases[] = {
        {{"--stereo", "top-bottom"}, "tb.mkv", "top_bottom", ""},
        {{"--stereo", "top-bottom", "--lossless"}, "lossless.mkv", "top_bottom", ""},
        {{"--stereo", "side-by-side"}, "sbs.webm", "left_right", ""},
        {{"--stereo", "side-by-side"}, "sbs.mp4", "", "will not say that it holds two eyes"},
        {{"--camera", "equirect", "--stereo", "top-bottom"}, "360.mkv", "top_bottom",
         "will not say that it is a 360-degree picture ("},
    };
    // All cases write three frames into a file of their own in one directory; the file's extension
    // is the only thing that selects the container.
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--frames", "3", "--output", dir + "/" + c.file});
        const ProgramResult r = runProgram(SPONGE_RENDER_PATH, args);
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        // The stereo_mode tag as reported by the probe of the written video must equal the
        // expected layout name: top_bottom or left_right.
        EXPECT_EQ(probeField(probeVideo(dir + "/" + c.file), "TAG:stereo_mode"), c.stereoMode) << c.file;
        // Checking for an empty first character tells the no-notice cases apart; in the other
        // cases the notice only has to appear somewhere in standard error.
        if (c.notice[0] == '\0') {
            EXPECT_EQ(r.err, "") << c.file;
        } else {
            EXPECT_NE(r.err.find(c.notice), std::string::npos) << c.file << ": " << r.err;
        }
    }
}

}  // namespace
