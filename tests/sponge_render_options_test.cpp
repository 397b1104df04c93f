// sponge-render's command line as a user meets it: one line naming the flag on standard
// error and status 2, and --bench's one line on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_support.h"

namespace {

TEST(BadArgs, ProgramExitsTwoWithTheLineOnStandardError) {
    const ProgramResult r = runProgram(SPONGE_RENDER_PATH, {"--size", "8x6", "--frames", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("sponge-render: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    EXPECT_NE(r.err.find("--frames"), std::string::npos) << r.err;
}

// What the user typed is echoed with its control characters written out: one line still.
TEST(BadArgs, ControlCharactersAreWrittenOut) {
    const ProgramResult r = runProgram(SPONGE_RENDER_PATH, {"--output", "a\nb\x1b[2J.gif"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find("a\\nb\\x1b[2J.gif"), std::string::npos) << r.err;
}

struct BenchCase {
    const char* label;
    std::vector<std::string> args;
    const char* expected;  // the line's start: frames timed, size, filter
    double pixels;         // per frame
};

class BenchTest : public testing::TestWithParam<BenchCase> {};

TEST_P(BenchTest, PrintsOneSummaryLineAndNothingElse) {
    const BenchCase& c = GetParam();
    std::vector<std::string> args = {"--bench"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = runProgram(SPONGE_RENDER_PATH, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string start = std::string(c.expected) + "  seconds ";
    ASSERT_EQ(r.out.rfind(start, 0), 0u) << r.out;
    double seconds = -1, fps = -1, mrays = -1;
    int threads = 0, end = 0;
    char path[64] = {};
    ASSERT_EQ(std::sscanf(r.out.c_str() + start.size(), "%lf  fps %lf  Mrays/s %lf  threads %d  path %63s%n",
                          &seconds, &fps, &mrays, &threads, path, &end),
              5)
        << r.out;
    // Only the arithmetic is checked, never the speed: one ray per pixel of every frame.
    EXPECT_GE(seconds, 0);
    EXPECT_GE(fps, 0);
    EXPECT_NEAR(mrays, fps * c.pixels / 1e6, 0.0005 + fps * 0.005 * c.pixels / 1e6);
    EXPECT_GE(threads, 1);
    EXPECT_EQ(r.out.substr(start.size() + end), "\n");  // one line, nothing after it
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BenchTest,
    testing::Values(BenchCase{"Defaults", {}, "frames 1  size 240x180  filter cross", 240 * 180},
                    BenchCase{"QuadSmall", {"--frames", "4", "--size", "32x24", "--filter", "quad"},
                              "frames 4  size 32x24  filter quad", 32 * 24},
                    // Frames before --from bring the animation to its place untimed.
                    BenchCase{"FromCountsOnlyTimedFrames",
                              {"--frames", "9", "--from", "7", "--size", "16x12", "--filter", "none"},
                              "frames 3  size 16x12  filter none", 16 * 12}),
    CaseLabel());

}  // namespace
