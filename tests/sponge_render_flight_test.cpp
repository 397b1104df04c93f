// sponge-render --flight and --record: a recorded fixed path renders the fixed path's frames
// again, a bad flight is refused before anything is rendered, and a Ctrl-C keeps the poses
// of the frames done.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_support.h"

namespace {

// Runs the sponge-render binary as a child process and judges it only by its exit status, its
// standard output and error, and the files it leaves, in a fresh folder in most tests. writeText
// plants a flight file byte for byte, and poseLines reduces a recorded flight to its data lines so
// that pose counts and frame numbers can be checked. The record-then-replay test compares every
// frame's PPM file byte for byte. The interrupt test sends SIGINT once progress shows ten frames,
// then matches the recorded poses against the count in the summary.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The data lines of a flight file.
std::vector<std::string> poseLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    // A last line without a newline is still taken: find gives npos, substr takes the rest, and at
    // jumps to the end. For example "1 a\n# c\n\n2 b" gives {"1 a", "2 b"}.
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        // Empty lines and lines starting with '#' are not poses and are skipped.
        if (!line.empty() && line[0] != '#') lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(Flight, RecordingTheFixedPathAndFlyingItGivesTheSameFrames) {
    const std::string dir = freshTestDir();
    // Both runs share these options, so the only difference between them is where the camera's
    // poses come from.
    const std::vector<std::string> common = {"--size", "48x32", "--filter", "quad", "--raw", "90-95", "--quiet"};
    std::vector<std::string> record = common;
    // The %d pattern writes one PPM per frame, a-1.ppm through a-150.ppm, and --record writes one
    // pose per frame rendered.
    record.insert(record.end(), {"--frames", "150", "--record", dir + "/fixed.flight", "--output", dir + "/a-%d.ppm"});
    ProgramResult r = runProgram(SPONGE_RENDER_PATH, record);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = poseLines(readFile(dir + "/fixed.flight"));
    ASSERT_EQ(lines.size(), 150u);
    // Frame numbers start at 1, and each pose line begins with its number and a space.
    EXPECT_EQ(lines[0].substr(0, 2), "1 ");
    EXPECT_EQ(lines[149].substr(0, 4), "150 ");

    // No --frames: the flight's last frame is the last one rendered.
    std::vector<std::string> replay = common;
    replay.insert(replay.end(), {"--flight", dir + "/fixed.flight", "--output", dir + "/b-%d.ppm"});
    r = runProgram(SPONGE_RENDER_PATH, replay);
    ASSERT_EQ(r.status, 0) << r.err;
    // Byte equality of each pair shows that the replayed poses give the same pixels as the fixed
    // path did.
    for (int frame = 1; frame <= 150; ++frame) {
        const std::string a = readFile(dir + "/a-" + std::to_string(frame) + ".ppm");
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a, readFile(dir + "/b-" + std::to_string(frame) + ".ppm")) << "frame " << frame;
    }
    // 150 frames from each run plus the flight file: 150 + 150 + 1 = 301 entries.
    EXPECT_EQ(listDir(dir).size(), 301u);
}

// When it ends, a recording says where the poses went (unless --quiet asks for silence).
TEST(Flight, ARecordingNamesItsFileWhenItEnds) {
    const std::string dir = freshTestDir();
    ProgramResult r = runProgram(SPONGE_RENDER_PATH, {"--size", "16x12", "--frames", "12", "--bench", "--record",
                                                      dir + "/r.flight"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without --quiet, this one line is all that standard error holds.
    EXPECT_EQ(r.err, "sponge-render: recorded the poses of 12 frames in '" + dir + "/r.flight'\n");
    r = runProgram(SPONGE_RENDER_PATH, {"--size", "16x12", "--frames", "12", "--bench", "--quiet", "--record",
                                        dir + "/q.flight"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

struct BadFlightRunCase {
    const char* label;
    const char* text;  // null: no file at all
    std::vector<std::string> args;
    const char* message;  // after "sponge-render: ", with FLIGHT for the file's path
};

class BadFlightRunTest : public testing::TestWithParam<BadFlightRunCase> {};

TEST_P(BadFlightRunTest, RefusedBeforeAnythingIsRenderedOrWritten) {
    const BadFlightRunCase& c = GetParam();
    const std::string dir = freshTestDir();
    const std::string flight = dir + "/bad.flight";
    if (c.text) writeText(flight, c.text);
    // --output and --record both point into dir, so the listDir check at the end proves that
    // neither file was created.
    std::vector<std::string> args = {"--flight", flight, "--output", dir + "/out.png", "--record", dir + "/rec.flight"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = runProgram(SPONGE_RENDER_PATH, args);
    // Status 2 marks a run refused before rendering.
    EXPECT_EQ(r.status, 2);
    std::string message = c.message;
    // FLIGHT is 6 characters long and is replaced by the actual path of the flight file.
    message.replace(message.find("FLIGHT"), 6, flight);
    EXPECT_EQ(r.err, "sponge-render: " + message + "\n");
    // In the Missing case the flight file was never written, so the folder must stay empty.
    EXPECT_EQ(listDir(dir), c.text ? std::vector<std::string>{"bad.flight"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFlightRunTest,
    testing::Values(
        BadFlightRunCase{"Missing", nullptr, {}, "--flight: cannot read 'FLIGHT': No such file or directory"},
        BadFlightRunCase{"NotFinite", "# a flight\n1 0.5 0.5 0.5 0 0 0\n2 0.5 0.5 0.5 0 1e40 0\n", {},
                         "--flight: FLIGHT:3: a2: '1e40' is beyond single precision (at most 3.4028235e+38)"},
        BadFlightRunCase{"Empty", "", {}, "--flight: FLIGHT:1: the flight holds no poses"},
        BadFlightRunCase{"FramesPastItsEnd", "1 0.5 0.5 0.5 0 0 0\n30 0.5 1 0.5 0 0 0\n", {"--frames", "31"},
                         "--frames: 31 is after the last frame of the flight (30 in FLIGHT)"},
        BadFlightRunCase{"FromPastItsEnd", "1 0.5 0.5 0.5 0 0 0\n30 0.5 1 0.5 0 0 0\n", {"--from", "31"},
                         "--from: 31 is after the last frame (30, the last of FLIGHT)"}),
    CaseLabel());

// The README's example: a keyframed tour, frames between its keys on the curve.
TEST(Flight, TheExampleTourFlies) {
    const ProgramResult r =
        runProgram(SPONGE_RENDER_PATH, {"--flight", std::string(SPONGE_DOCS_DIR) + "/tour.flight", "--size", "8x6", "--bench"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("frames 720  size 8x6", 0), 0u) << r.out;
}

TEST(Flight, ExploreNeedsAWindowAndNoFlight) {
    // Two refused cases: --explore without --window, and --explore together with --flight.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--explore"}, {"--window", "--explore", "--flight", "f"}}) {
        const ProgramResult r = runProgram(SPONGE_RENDER_PATH, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--explore"), std::string::npos) << r.err;
    }
}

TEST(Flight, InterruptedRecordKeepsThePosesOfTheFramesDone) {
    const std::string dir = freshTestDir();
    ProgramSession session;
    session.args = {"--size", "16x12", "--frames", "1000000", "--bench", "--record", dir + "/rec.flight"};
    session.stderrTerminal = true;
    session.signal = SIGINT;
    session.sendWhen = [](const std::string& err) { return numberAfterLast(err, "\rframe ") >= 10; };
    const ProgramResult r = runSession(SPONGE_RENDER_PATH, session);
    EXPECT_EQ(r.status, 130) << r.err;
    // The summary: "N of 1000000 frames in ...".
    const size_t of = r.err.rfind(" of 1000000 frames");
    ASSERT_NE(of, std::string::npos) << r.err;
    // N is the number after the last carriage return before " of ", where the progress line was
    // overwritten by the summary.
    const long long done = numberAfterLast(r.err.substr(0, of), "\r");
    ASSERT_GE(done, 10) << r.err;
    EXPECT_NE(r.err.find("frames in "), std::string::npos);
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"rec.flight"});
    const std::vector<std::string> lines = poseLines(readFile(dir + "/rec.flight"));
    // Each frame done must have exactly one pose, numbered consecutively from 1 with no gap.
    ASSERT_EQ(static_cast<long long>(lines.size()), done);
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i + 1));
}

}  // namespace
