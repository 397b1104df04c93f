// One render in parts (--part K/N), run in any order, killed and run again, joined
// (--join): the frames on disk are byte for byte an uninterrupted run's, and what cannot be
// proven is repaired or named.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> SETTINGS = {"--size", "48x36", "--quiet"};

ProgramResult render(std::vector<std::string> args) {
    args.insert(args.begin(), SETTINGS.begin(), SETTINGS.end());
    return runProgram(SPONGE_RENDER_PATH, args);
}

// Every frame of the two sequences has the same pixels (their texts may differ).
void expectSamePixels(const std::string& whole, const std::string& parts, int first, int last) {
    for (int frame = first; frame <= last; ++frame) {
        RgbImage a, b;
        ASSERT_TRUE(readImage(whole + "/f-" + std::to_string(frame) + ".png", &a)) << frame;
        ASSERT_TRUE(readImage(parts + "/f-" + std::to_string(frame) + ".png", &b)) << frame;
        ASSERT_EQ(a.rgb, b.rgb) << "frame " << frame;
    }
}

size_t lines(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

TEST(Parts, InAnyOrderJoinedTheyAreTheUninterruptedRun) {
    const std::string dir = freshTestDir();
    fs::create_directories(dir + "/whole");
    fs::create_directories(dir + "/parts");
    const std::vector<std::string> range = {"--from", "101", "--frames", "1000"};
    std::vector<std::string> args = range;
    args.insert(args.end(), {"--output", dir + "/whole/f-%d.png"});
    ASSERT_EQ(render(args).status, 0);
    for (const char* part : {"4/4", "2/4", "3/4", "1/4"}) {
        args = range;
        args.insert(args.end(), {"--output", dir + "/parts/f-%d.png", "--part", part});
        const ProgramResult r = render(args);
        ASSERT_EQ(r.status, 0) << part << ": " << r.err;
    }
    args = range;
    args.insert(args.end(), {"--join", dir + "/parts/f-%d.png"});
    const ProgramResult joined = render(args);
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(lines(joined.err), 4u) << joined.err;  // a line a part
    EXPECT_NE(joined.err.find("part 3/4: proven: chains from frame"), std::string::npos) << joined.err;
    EXPECT_EQ(listDir(dir + "/parts").size(), 900u);
    expectSamePixels(dir + "/whole", dir + "/parts", 101, 1000);
}

// A camera that stands still across a part's start keeps its chains apart: the part writes
// its frames unproven, and the join repairs them from the part before.
TEST(Parts, AnUnprovenStartIsRepairedByTheJoin) {
    const std::string dir = freshTestDir();
    fs::create_directories(dir + "/whole");
    fs::create_directories(dir + "/parts");
    // Moving until frame 40, then standing still: no warm-up the part's length allows meets.
    std::ofstream(dir + "/still.flight") << "1 0.5 0.2 0.5 0.1 0.0 0\n40 0.5 0.5 0.5 0.3 0.2 0\n"
                                            "41 0.5 0.5 0.5 0.3 0.2 0\n1600 0.5 0.5 0.5 0.3 0.2 0\n";
    const std::vector<std::string> flight = {"--flight", dir + "/still.flight"};
    std::vector<std::string> args = flight;
    args.insert(args.end(), {"--output", dir + "/whole/f-%d.png"});
    ASSERT_EQ(render(args).status, 0);
    for (const char* part : {"2/2", "1/2"}) {
        args = flight;
        args.insert(args.end(), {"--output", dir + "/parts/f-%d.png", "--part", part});
        const ProgramResult r = render(args);
        ASSERT_EQ(r.status, 0) << r.err;
        if (std::string(part) == "2/2") {
            EXPECT_NE(r.err.find("its frames are written unproven"), std::string::npos) << r.err;
        }
    }
    args = flight;
    args.insert(args.end(), {"--join", dir + "/parts/f-%d.png"});
    const ProgramResult joined = render(args);
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_NE(joined.err.find("part 2/2: repaired "), std::string::npos) << joined.err;
    EXPECT_EQ(joined.err.find("part 2/2: repaired 0 frames"), std::string::npos) << joined.err;
    expectSamePixels(dir + "/whole", dir + "/parts", 1, 1600);
    // Joined once, the parts are whole: a second join only looks.
    const ProgramResult again = render(args);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("part 2/2: repaired by --join from frame 800"), std::string::npos) << again.err;
}

// A part never run is named, with the command's part to run; so is one killed midway, whose
// files are whole or absent. Run again, they join.
TEST(Parts, APartMissingOrKilledIsNamedAndJoinsOnceRunAgain) {
    const std::string dir = freshTestDir();
    const std::vector<std::string> range = {"--frames", "900", "--output", dir + "/f-%d.png"};
    auto part = [&](const char* k) {
        std::vector<std::string> args = range;
        args.insert(args.end(), {"--part", k});
        return args;
    };
    ASSERT_EQ(render(part("1/3")).status, 0);
    // Part 3 killed after some of its frames are written.
    ProgramSession session;
    session.args = SETTINGS;
    for (const std::string& a : part("3/3")) session.args.push_back(a);
    session.args.erase(session.args.begin() + 2);  // not --quiet: the progress line shows the frames
    session.stderrTerminal = true;
    session.signal = SIGKILL;
    session.sendWhen = [&](const std::string& err) { return numberAfterLast(err, "\rframe ") >= 650; };
    EXPECT_EQ(runSession(SPONGE_RENDER_PATH, session).status, 128 + SIGKILL);

    std::vector<std::string> join = {"--frames", "900", "--join", dir + "/f-%d.png"};
    ProgramResult r = render(join);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("part 2/3: 300 of frames 301-600 missing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run again: --part 2/3 --part 3/3"), std::string::npos) << r.err;

    ASSERT_EQ(render(part("2/3")).status, 0);
    ASSERT_EQ(render(part("3/3")).status, 0);
    r = render(join);
    EXPECT_EQ(r.status, 0) << r.err;
    fs::create_directories(dir + "/whole");
    ASSERT_EQ(render({"--frames", "900", "--output", dir + "/whole/f-%d.png"}).status, 0);
    expectSamePixels(dir + "/whole", dir, 1, 900);
}

// Joined, the frames go into a video with the usual encoder choices.
TEST(Parts, TheJoinEncodesTheFrames) {
    const std::string dir = freshTestDir();
    for (const char* k : {"1/2", "2/2"}) {
        ASSERT_EQ(render({"--frames", "120", "--output", dir + "/f-%d.png", "--part", k}).status, 0);
    }
    const ProgramResult r = render({"--frames", "120", "--join", dir + "/f-%d.png", "--output", dir + "/all.mkv",
                                    "--lossless"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(probeField(probeVideo(dir + "/all.mkv"), "nb_read_frames"), "120");
}

struct RefusedPartCase {
    const char* label;
    std::vector<std::string> args;
    const char* said;
};

class RefusedPartTest : public testing::TestWithParam<RefusedPartCase> {};

TEST_P(RefusedPartTest, ExitsTwoWithTheReason) {
    const std::string dir = freshTestDir();
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args) {
        if (a.rfind("DIR", 0) == 0) a.replace(0, 3, dir);
    }
    const ProgramResult r = render(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
    EXPECT_EQ(listDir(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedPartTest,
    testing::Values(
        RefusedPartCase{"AStill", {"--frames", "9", "--output", "DIR/x.png", "--part", "1/2"}, "--part: a part writes"},
        RefusedPartCase{"AVideo", {"--frames", "9", "--output", "DIR/x.mp4", "--part", "1/2"}, "--part: a part writes"},
        RefusedPartCase{"Resume", {"--frames", "9", "--output", "DIR/f-%d.png", "--part", "1/2", "--resume"},
                        "--part: not with --resume"},
        RefusedPartCase{"Record", {"--frames", "9", "--output", "DIR/f-%d.png", "--part", "1/2", "--record", "DIR/r"},
                        "--part: not with --record"},
        RefusedPartCase{"PartZero", {"--frames", "9", "--output", "DIR/f-%d.png", "--part", "0/2"}, "--part: expected K/N"},
        RefusedPartCase{"PartBeyondN", {"--frames", "9", "--output", "DIR/f-%d.png", "--part", "3/2"},
                        "--part: expected K/N"},
        RefusedPartCase{"MorePartsThanFrames", {"--frames", "3", "--output", "DIR/f-%d.png", "--part", "1/4"},
                        "--part: 4 parts of 3 frames"},
        RefusedPartCase{"JoinAPpmSequence", {"--frames", "9", "--join", "DIR/f-%d.ppm"}, "--join: expected the PNG"},
        RefusedPartCase{"JoinIntoAStill", {"--frames", "9", "--join", "DIR/f-%d.png", "--output", "DIR/x.png"},
                        "--join: --output is the video"}),
    CaseLabel());

}  // namespace
