// sponge-render against what a hostile user tried, one row each: the files set up, the
// command, the status, a piece of the message, and the files left afterwards. The next probe
// starts from here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What a probe of memory gets: enough for the program, not for a file read whole. The
// sanitizers reserve far more address space than any limit would leave, so there none.
#ifdef SPONGE_SANITIZED
constexpr unsigned long long PROBE_MEMORY = 0;
#else
constexpr unsigned long long PROBE_MEMORY = 512ull << 20;
#endif

// A short flight of every frame, as --record writes it.
constexpr const char* TOUR = "1 0.5 0.5 0.5 0 0 0\n2 0.5 0.52 0.5 0.01 0.01 0\n3 0.5 0.54 0.5 0.02 0.02 0\n";

struct HostileCase {
    const char* label;
    void (*setUp)(const std::string& dir);     // null: an empty folder
    std::vector<std::string> args;             // "DIR" stands for the test's folder
    int status;
    const char* said;                          // in standard error ("" for nothing in particular)
    std::vector<std::string> left;             // the folder's entries afterwards
    unsigned long long addressSpaceLimit = 0;  // bytes; 0: none
};

class HostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileTest, RefusedOrDoneAsItMustBe) {
    const HostileCase& c = GetParam();
    const std::string dir = freshTestDir();
    if (c.setUp) c.setUp(dir);
    std::vector<std::string> before;
    for (const std::string& name : c.left) {
        if (fs::exists(dir + "/" + name)) before.push_back(readFile(dir + "/" + name));
    }
    ProgramSession session;
    session.args = {"--size", "16x12", "--quiet"};
    for (std::string a : c.args) {
        if (a.rfind("DIR", 0) == 0) a.replace(0, 3, dir);
        session.args.push_back(a);
    }
    session.workingDirectory = dir;
    session.addressSpaceLimit = c.addressSpaceLimit;
    const ProgramResult r = runSession(SPONGE_RENDER_PATH, session);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(listDir(dir), c.left);
    if (c.status == 2) {
        // A refusal changes nothing that was there.
        size_t i = 0;
        for (const std::string& name : c.left) {
            if (i < before.size()) {
                EXPECT_EQ(readFile(dir + "/" + name), before[i++]) << name;
            }
        }
    }
}

void tour(const std::string& dir) { writeText(dir + "/same.flight", TOUR); }
void tourAsPng(const std::string& dir) { writeText(dir + "/tour.png", TOUR); }
void aPpm(const std::string& dir) { writeText(dir + "/same.ppm", "P6\n1 1\n255\nabc"); }
void hugeKeys(const std::string& dir) { writeText(dir + "/huge.flight", "1 3e38 0 0 0 0 0\n5 -3e38 0 0 0 0 0\n"); }
void beyond(const std::string& dir) { writeText(dir + "/beyond.flight", "1 0 0 1e39 0 0 0\n"); }
void directionMark(const std::string& dir) { writeText(dir + "/mark.flight", "1 0 0 \xe2\x80\xaegnp 0 0 0\n"); }

INSTANTIATE_TEST_SUITE_P(
    Probe, HostileTest,
    testing::Values(
        // The same file twice: what one of them holds would be lost.
        HostileCase{"FlightIsTheRecord", tour, {"--flight", "same.flight", "--record", "same.flight"}, 2,
                    "--record: 'same.flight' is the --flight file itself", {"same.flight"}},
        HostileCase{"OutputIsTheRecord", aPpm, {"--output", "same.ppm", "--record", "same.ppm"}, 2,
                    "--record: 'same.ppm' is also written by --output", {"same.ppm"}},
        HostileCase{"ASequenceFrameIsTheRecord", nullptr, {"--output", "seq-%d.png", "--frames", "3", "--record", "seq-2.png"},
                    2, "--record: 'seq-2.png' is also written by --output 'seq-%d.png'", {}},
        HostileCase{"StandardOutputTwice", nullptr, {"--output", "-", "--record", "/dev/stdout"}, 2,
                    "--record: '/dev/stdout' is standard output, where --output - streams the video", {}},
        HostileCase{"TheOutputWouldReplaceTheFlight", tourAsPng, {"--flight", "tour.png", "--output", "DIR/tour.png"}, 2,
                    "would replace the --flight file 'tour.png'", {"tour.png"}},
        // Empty values are no files.
        HostileCase{"AnEmptyFlight", nullptr, {"--flight", ""}, 2, "--flight: expected a file name, got ''", {}},
        HostileCase{"AnEmptyRecord", nullptr, {"--record", ""}, 2, "--record: expected a file name, got ''", {}},
        // Flights that are no flights, refused at their first bad line however large they are.
        HostileCase{"KeysWhoseCurveIsNaN", hugeKeys, {"--flight", "huge.flight"}, 2,
                    "frames 2-4 lie on a curve through frame 1", {"huge.flight"}},
        HostileCase{"ANumberBeyondSinglePrecision", beyond, {"--flight", "beyond.flight"}, 2,
                    "p2: '1e39' is beyond single precision", {"beyond.flight"}},
        HostileCase{"RandomBytes", nullptr, {"--flight", "/dev/urandom"}, 2, "--flight: /dev/urandom:", {},
                    PROBE_MEMORY},
        HostileCase{"EndlessZeros", nullptr, {"--flight", "/dev/zero"}, 2,
                    "/dev/zero:1: the line is longer than 1024 characters", {}, PROBE_MEMORY},
        HostileCase{"ATextDirectionMark", directionMark, {"--flight", "mark.flight"}, 2,
                    "p2: expected a number, got '\\u202egnp'", {"mark.flight"}},
        // A range that is the codec's.
        HostileCase{"QualityOutOfH264sRange", nullptr, {"--quality", "-1", "--output", "x.mp4"}, 2,
                    "--quality: expected a whole decimal number from 0 to 51 for H.264 (.mp4, .mkv), got '-1'", {}},
        // A recording into a pipe by the name the shell gives it.
        HostileCase{"RecordIntoStandardOutput", nullptr, {"--frames", "3", "--record", "/dev/stdout"}, 0, "", {}}),
    CaseLabel());

// The descriptors run out while a frame is written: said in so many words, never as a
// descriptor that is bad, and nothing left behind.
TEST(Hostile, TooFewDescriptorsAreSaidSo) {
#ifdef SPONGE_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own and reports false faults without them";
#endif
    const std::string dir = freshTestDir();
    bool refused = false;
    for (unsigned long long limit = 4; limit <= 12; ++limit) {
        ProgramSession session;
        session.args = {"--size", "16x12", "--quiet", "--output", dir + "/f.png"};
        session.descriptorLimit = limit;
        const ProgramResult r = runSession(SPONGE_RENDER_PATH, session);
        EXPECT_EQ(r.err.find("Bad file descriptor"), std::string::npos) << limit << ": " << r.err;
        if (r.status == 1) {
            refused = true;
            EXPECT_NE(r.err.find("Too many open files"), std::string::npos) << limit << ": " << r.err;
            EXPECT_EQ(listDir(dir), std::vector<std::string>{}) << limit;
        }
        fs::remove(dir + "/f.png");
    }
    EXPECT_TRUE(refused) << "no limit was low enough to matter";
}

// --resume of a sequence whose files carry another padding does not start afresh beside them;
// a CRLF copy of the flight it was rendered with is the same camera.
TEST(Hostile, ResumeKnowsItsOwnFiles) {
    const std::string dir = freshTestDir();
    writeText(dir + "/lf.flight", TOUR);
    std::string crlf = TOUR;
    for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    writeText(dir + "/crlf.flight", crlf);
    ASSERT_EQ(runProgram(SPONGE_RENDER_PATH, {"--size", "16x12", "--flight", dir + "/lf.flight", "--frames", "2",
                                              "--output", dir + "/f-%d.png"})
                  .status,
              0);
    const ProgramResult padded = runProgram(SPONGE_RENDER_PATH, {"--size", "16x12", "--flight", dir + "/lf.flight",
                                                                "--output", dir + "/f-%05d.png", "--resume"});
    EXPECT_EQ(padded.status, 2);
    EXPECT_NE(padded.err.find("the files on disk are named like 'f-"), std::string::npos) << padded.err;
    const ProgramResult copy = runProgram(SPONGE_RENDER_PATH, {"--size", "16x12", "--flight", dir + "/crlf.flight",
                                                              "--output", dir + "/f-%d.png", "--resume"});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(listDir(dir), (std::vector<std::string>{"crlf.flight", "f-1.png", "f-2.png", "f-3.png", "lf.flight"}));
}

}  // namespace
