// Bad values for every flag of sponge-render, and --from and --bench with the others: the
// options read and made into a plan in process, as the program does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/trail_filters.h"
#include "tests/test_support.h"
#include "tools/sponge-render/options.h"
#include "tools/sponge-render/plan.h"
#include "tools/sponge-render/runner.h"

namespace {

// One rejected command line. named is the text the one-line error must contain; for
// LosslessWithQuality it is --quality, not the first flag given.
struct BadArgsCase {
    const char* label;
    std::vector<std::string> args;
    const char* named;  // the flag the message must name
};

// "sponge-render" followed by args, read and made into a plan, as the program does.
ParseResult parse(const std::vector<std::string>& args, RenderPlan* plan, std::string* message) {
    // argv[0] is the program's name, so parseOptions sees the flags from index 1 as in main. The
    // c_str pointers stay valid because args outlives this call.
    std::vector<const char*> argv = {"sponge-render"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    RenderOptions options;
    const ParseResult result = parseOptions(static_cast<int>(argv.size()), argv.data(), &options, message);
    // Help and Error return at once with parseOptions's message; makePlan runs only when the parse
    // asked for a run.
    if (result != ParseResult::Run) return result;
    // A plan that cannot be made comes back as Error with makePlan's message, so callers see one
    // result type for both stages.
    return makePlan(options, plan, message) ? ParseResult::Run : ParseResult::Error;
}

class BadArgsTest : public testing::TestWithParam<BadArgsCase> {};

TEST_P(BadArgsTest, OneLineNamingTheFlag) {
    const BadArgsCase& c = GetParam();
    // Every case's args follow a valid --size 8x6.
    std::vector<std::string> args = {"--size", "8x6"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RenderPlan plan;
    std::string message;
    EXPECT_EQ(parse(args, &plan, &message), ParseResult::Error);
    // The message must be non-empty, fit on a single line with no newline, and mention the named
    // flag.
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
}

// Help wherever it is asked for, also after a mistake: it is what such a user needs.
TEST(Help, AnywhereOnTheLine) {
    // Three lines: --help alone, --help after --frames 0 (which alone is rejected, see
    // FramesZero), and -h between valid flags. Each must give Help, not Error.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--frames", "0", "--help"}, {"--size", "8x6", "-h", "--output", "x.gif"}}) {
        RenderPlan plan;
        std::string message;
        EXPECT_EQ(parse(args, &plan, &message), ParseResult::Help) << args.size();
        // The usage text is recognised by its mention of --frames.
        EXPECT_NE(message.find("--frames"), std::string::npos);
    }
}

TEST(FrameCount, StopsAtTheLastFrameEvenAtTheLargestNumber) {
    std::vector<int> frames;
    // frameAfter returns the next frame, or 0 past the last. From INT32_MAX - 2 the expected walk
    // is three frames and then 0, so the step ends at INT32_MAX instead of wrapping. The cap of 10
    // stops the loop if 0 never comes.
    for (int f = INT32_MAX - 2; f != 0 && frames.size() < 10; f = frameAfter(f, INT32_MAX)) frames.push_back(f);
    EXPECT_EQ(frames, (std::vector<int>{INT32_MAX - 2, INT32_MAX - 1, INT32_MAX}));
    // A run of one frame ends after frame 1.
    EXPECT_EQ(frameAfter(1, 1), 0);
}

struct GoodArgsCase {
    const char* label;
    std::vector<std::string> args;
    // The plan these args must give; only the fields compared in FillTheOptions are checked.
    RenderPlan expected;
};

class GoodArgsTest : public testing::TestWithParam<GoodArgsCase> {};

TEST_P(GoodArgsTest, FillTheOptions) {
    const GoodArgsCase& c = GetParam();
    RenderPlan plan;
    std::string message;
    // The parse message is shown if the args are rejected.
    ASSERT_EQ(parse(c.args, &plan, &message), ParseResult::Run) << message;
    const RenderOptions& o = plan.options;
    const RenderOptions& e = c.expected.options;
    // Compared field by field (the plan's lastFrame and pace, then each option), so a failure
    // names the field that differs.
    EXPECT_EQ(plan.lastFrame, c.expected.lastFrame);
    EXPECT_EQ(plan.pace, c.expected.pace);
    EXPECT_EQ(o.window, e.window);
    EXPECT_EQ(o.filterName, e.filterName);
    EXPECT_EQ(o.filter, e.filter);
    EXPECT_EQ(o.width, e.width);
    EXPECT_EQ(o.height, e.height);
    EXPECT_EQ(o.from, e.from);
    EXPECT_EQ(o.rawFrom, e.rawFrom);
    EXPECT_EQ(o.rawTo, e.rawTo);
    EXPECT_EQ(o.path, e.path);
    EXPECT_EQ(o.quiet, e.quiet);
    EXPECT_EQ(o.bench, e.bench);
    EXPECT_EQ(o.output.kind, e.output.kind);
    EXPECT_EQ(o.output.path, e.output.path);
}

// The expected plan starts as a default RenderPlan with the cross trail, which is what an empty
// command line gives (see Defaults). set then changes only what the case's flags change;
// QuadPlainQuiet's, for example, replaces name, filter, path and quiet.
GoodArgsCase goodCase(const char* label, std::vector<std::string> args, void (*set)(RenderPlan&)) {
    RenderPlan expected;
    expected.options.filter = &trailFilterNamed("cross");
    set(expected);
    return {label, std::move(args), expected};
}

// SizeFramesFrom shows that 16384 is an accepted width (SizeTooWide rejects 16385) and that --from
// may equal --frames. LargestFrameNumber accepts INT32_MAX for both, while FramesOverflow's larger
// value is rejected.
INSTANTIATE_TEST_SUITE_P(
    Flags, GoodArgsTest,
    testing::Values(
        goodCase("Defaults", {}, [](RenderPlan&) {}),
        goodCase("SizeFramesFrom", {"--size", "16384x1", "--frames", "30", "--from", "30"},
                 [](RenderPlan& p) { p.options.width = 16384, p.options.height = 1, p.lastFrame = 30, p.options.from = 30; }),
        // A leading zero is no octal: 010 is ten, and 0900 is nine hundred.
        goodCase("LeadingZeros", {"--frames", "0900", "--from", "010"},
                 [](RenderPlan& p) { p.lastFrame = 900, p.options.from = 10; }),
        goodCase("ManyLeadingZeros", {"--frames", "00000000001"}, [](RenderPlan& p) { p.lastFrame = 1; }),
        goodCase("LargestFrameNumber", {"--frames", "2147483647", "--from", "2147483647"},
                 [](RenderPlan& p) { p.lastFrame = 2147483647, p.options.from = 2147483647; }),
        // Without --frames a window has no last frame.
        goodCase("WindowWithoutLastFrame", {"--window", "--pace", "0"},
                 [](RenderPlan& p) { p.options.window = true, p.lastFrame = INT32_MAX, p.pace = 0; }),
        goodCase("QuadPlainQuiet", {"--filter", "quad", "--path", "plain", "--quiet"},
                 [](RenderPlan& p) {
                     // Several fields set in one statement with the comma operator.
                     RenderOptions& o = p.options;
                     o.filterName = "quad", o.filter = &trailFilterNamed("quad"), o.path = RenderPath::Plain, o.quiet = true;
                 }),
        goodCase("NoFilterRawBench", {"--filter=none", "--frames", "5", "--raw", "2-9", "--bench"},
                 [](RenderPlan& p) {
                     RenderOptions& o = p.options;
                     // --filter=none leaves no filter and the name "none". --raw 2-9 is kept as
                     // given although it runs past frame 5, while RawAfterTheLastFrame rejects a
                     // range that starts after the last frame.
                     o.filterName = "none", o.filter = nullptr, p.lastFrame = 5, o.rawFrom = 2, o.rawTo = 9, o.bench = true;
                 }),
        goodCase("Output", {"--output", "shots/f-%05d.png"},
                 [](RenderPlan& p) { p.options.output.kind = OutputKind::Sequence, p.options.output.path = "shots/f-%05d.png"; })),
    CaseLabel());

// FromAfterDefaultLastFrame shows that, with neither --frames nor --window, --from 2 is already
// past the last frame. The Output cases accept one integer field in a still's file name only,
// rejecting a field in a folder, in a video, or twice. Encoder options are checked against the
// output's extension: a quality of 52 is refused for mp4 and 64 for webm.
INSTANTIATE_TEST_SUITE_P(
    Flags, BadArgsTest,
    testing::Values(
        BadArgsCase{"FramesZero", {"--frames", "0"}, "--frames"},
        BadArgsCase{"FramesNegative", {"--frames", "-4"}, "--frames"},
        BadArgsCase{"FramesFraction", {"--frames", "1.5"}, "--frames"},
        BadArgsCase{"FramesOverflow", {"--frames", "99999999999"}, "--frames"},
        BadArgsCase{"FramesMissingValue", {"--frames"}, "--frames"},
        // Decimal only: no other base, no exponent.
        BadArgsCase{"FramesHex", {"--frames", "0x10"}, "--frames"},
        BadArgsCase{"FramesExponent", {"--frames", "1e3"}, "--frames"},
        BadArgsCase{"FromHex", {"--frames", "100", "--from", "0x10"}, "--from"},
        BadArgsCase{"FromOctalPrefix", {"--frames", "100", "--from", "0o7"}, "--from"},
        BadArgsCase{"FromZero", {"--from", "0"}, "--from"},
        BadArgsCase{"FromText", {"--from", "ten"}, "--from"},
        BadArgsCase{"FromNegative", {"--from=-2"}, "--from"},
        BadArgsCase{"FromAfterLastFrame", {"--frames", "12", "--from", "13"}, "--from"},
        BadArgsCase{"FromAfterDefaultLastFrame", {"--from", "2"}, "--from"},
        BadArgsCase{"SizeZero", {"--size", "0x10"}, "--size"},
        BadArgsCase{"SizeMissingHeight", {"--size", "10x"}, "--size"},
        BadArgsCase{"SizeTooWide", {"--size", "16385x10"}, "--size"},
        BadArgsCase{"SizeNoSeparator", {"--size", "240"}, "--size"},
        BadArgsCase{"SizeNegative", {"--size", "-4x4"}, "--size"},
        BadArgsCase{"SizeThreeSides", {"--size", "4x4x4"}, "--size"},
        BadArgsCase{"FilterUnknown", {"--filter", "blur"}, "--filter"},
        BadArgsCase{"FilterMissingValue", {"--filter"}, "--filter"},
        BadArgsCase{"RawBackwards", {"--raw", "5-3"}, "--raw"},
        BadArgsCase{"RawFromZero", {"--raw", "0-3"}, "--raw"},
        BadArgsCase{"RawNoRange", {"--raw", "3"}, "--raw"},
        BadArgsCase{"PathUnknown", {"--path", "simd"}, "--path"},
        BadArgsCase{"OutputNoExtension", {"--output", "fly"}, "--output"},
        BadArgsCase{"OutputUnknownExtension", {"--output", "fly.gif"}, "--output"},
        BadArgsCase{"OutputStringField", {"--output", "f-%s.png"}, "--output"},
        BadArgsCase{"OutputBareField", {"--output", "f-%.png"}, "--output"},
        BadArgsCase{"OutputHugeField", {"--output", "f-%123d.png"}, "--output"},
        BadArgsCase{"OutputTwoFields", {"--output", "f-%d-%d.png"}, "--output"},
        BadArgsCase{"OutputFieldInFolder", {"--output", "d%d/f.png"}, "--output"},
        BadArgsCase{"OutputFieldInVideo", {"--output", "f-%d.mp4"}, "--output"},
        BadArgsCase{"OutputMissingValue", {"--output"}, "--output"},
        BadArgsCase{"QuietWithValue", {"--quiet=maybe"}, "--quiet"},
        BadArgsCase{"BenchWithOutput", {"--bench", "--output", "x.png"}, "--bench"},
        // Only a window is paced, and a window writes nothing.
        BadArgsCase{"PaceWithoutWindow", {"--pace", "30"}, "--pace"},
        // Encoder choices only for a video, and only what its encoder takes.
        BadArgsCase{"QualityForAStill", {"--quality", "20", "--output", "x.png"}, "--quality"},
        BadArgsCase{"QualityTooHighForH264", {"--quality", "52", "--output", "x.mp4"}, "--quality"},
        BadArgsCase{"QualityTooHighForVp9", {"--quality", "64", "--output", "x.webm"}, "--quality"},
        BadArgsCase{"PresetUnknown", {"--preset", "quick", "--output", "x.mp4"}, "--preset"},
        BadArgsCase{"LosslessMp4", {"--lossless", "--output", "x.mp4"}, "--lossless"},
        BadArgsCase{"LosslessWithQuality", {"--lossless", "--quality", "3", "--output", "x.mkv"}, "--quality"},
        BadArgsCase{"ResumeAStill", {"--resume", "--output", "x.png"}, "--resume"},
        BadArgsCase{"ResumeAndRecord", {"--resume", "--record", "r.flight", "--output", "f-%d.png"}, "--resume"},
        BadArgsCase{"RawAfterTheLastFrame", {"--frames", "3", "--raw", "5-9"}, "--raw"},
        BadArgsCase{"WindowWithOutput", {"--window", "--output", "x.png"}, "--window"},
        BadArgsCase{"WindowWithBench", {"--bench", "--window"}, "--window"},
        BadArgsCase{"UnknownFlag", {"--fps", "30"}, "--fps"}),
    CaseLabel());

}  // namespace
