// --resume: a sequence stopped by Ctrl-C, or with its last file damaged, goes on from the last
// frame that reads whole and ends byte for byte as an uninterrupted run; a sequence rendered
// with other settings is refused, with the reason. Every PNG says its settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_support.h"
#include "tools/plumbing/image_codec.h"

namespace {

namespace fs = std::filesystem;

// Every run in this file starts from these settings, so a resumed run differs from the first only
// by the flags a test adds; each refusal case below changes exactly one of them.
const std::vector<std::string> SETTINGS = {"--size", "160x120", "--filter", "quad", "--raw", "10-15"};

// The shared settings come first, then --quiet and the output pattern, then the test's own flags,
// so a later flag such as --resume always follows the output it applies to.
ProgramResult render(const std::string& output, const std::vector<std::string>& more) {
    std::vector<std::string> args = SETTINGS;
    args.insert(args.end(), {"--quiet", "--output", output});
    args.insert(args.end(), more.begin(), more.end());
    return runProgram(SPONGE_RENDER_PATH, args);
}

// Two folders match only when they list the same names and every file holds the same bytes; ASSERT
// stops at the first difference, naming that file.
void expectSameFolders(const std::string& a, const std::string& b) {
    const std::vector<std::string> names = listDir(a);
    ASSERT_EQ(names, listDir(b));
    for (const std::string& name : names) ASSERT_EQ(readFile(a + "/" + name), readFile(b + "/" + name)) << name;
}

TEST(Resume, AfterCtrlCTheSequenceIsTheUninterruptedOne) {
    const std::string dir = freshTestDir();
    fs::create_directories(dir + "/whole");
    fs::create_directories(dir + "/resumed");
    // --frames 300 --from 20 renders frames 20 to 300, so the finished folder holds 281 files.
    ASSERT_EQ(render(dir + "/whole/f-%03d.png", {"--frames", "300", "--from", "20"}).status, 0);

    ProgramSession session;
    session.args = SETTINGS;
    session.args.insert(session.args.end(), {"--frames", "300", "--from", "20", "--output", dir + "/resumed/f-%03d.png"});
    // The session builds its arguments without --quiet and gives standard error a terminal, so the
    // progress line is written; sendWhen watches it and sends the SIGINT once it reports frame 40
    // or later.
    session.stderrTerminal = true;
    session.signal = SIGINT;
    session.sendWhen = [](const std::string& err) { return numberAfterLast(err, "\rframe ") >= 40; };
    const ProgramResult stopped = runSession(SPONGE_RENDER_PATH, session);
    // 130 is 128 plus SIGINT's 2, the status of a run ended by Ctrl-C.
    ASSERT_EQ(stopped.status, 130) << stopped.err;
    const size_t written = listDir(dir + "/resumed").size();
    ASSERT_GT(written, 0u);
    // Fewer than 281 files means the interrupt left some frames unrendered for --resume to do.
    ASSERT_LT(written, 281u) << "the Ctrl-C came too late to stop anything";

    const ProgramResult resumed = render(dir + "/resumed/f-%03d.png", {"--frames", "300", "--from", "20", "--resume"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    expectSameFolders(dir + "/whole", dir + "/resumed");
}

TEST(Resume, ADamagedLastFileOrAGapIsRenderedAgainFromTheFrameBefore) {
    const std::string dir = freshTestDir();
    for (const char* folder : {"/whole", "/part", "/gap", "/ppm-whole", "/ppm-part"}) fs::create_directories(dir + folder);
    ASSERT_EQ(render(dir + "/whole/f-%d.png", {"--frames", "80"}).status, 0);
    ASSERT_EQ(render(dir + "/part/f-%d.png", {"--frames", "60"}).status, 0);
    // The newest cut short: frame 59 is where it goes on.
    const std::string last = readFile(dir + "/part/f-60.png");
    // Keeping only the first half of frame 60's bytes leaves a file that exists but no longer
    // reads as an image.
    std::ofstream(dir + "/part/f-60.png", std::ios::binary) << last.substr(0, last.size() / 2);
    const ProgramResult resumed = render(dir + "/part/f-%d.png", {"--frames", "80", "--resume"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    // The resumed run names the damaged file on standard error and still ends with status 0.
    EXPECT_NE(resumed.err.find("'" + dir + "/part/f-60.png' does not read"), std::string::npos) << resumed.err;
    expectSameFolders(dir + "/whole", dir + "/part");

    // A file missing in the middle: it goes on from the one before, and no gap stays.
    ASSERT_EQ(render(dir + "/gap/f-%d.png", {"--frames", "60"}).status, 0);
    // With frame 11 gone, frames 12 to 60 still exist, yet the test expects frame 11 rendered
    // again and the folder identical to the whole run.
    fs::remove(dir + "/gap/f-11.png");
    const ProgramResult filled = render(dir + "/gap/f-%d.png", {"--frames", "80", "--resume"});
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_NE(filled.err.find("frame 11 (" + dir + "/gap/f-11.png) is missing"), std::string::npos) << filled.err;
    expectSameFolders(dir + "/whole", dir + "/gap");

    // A PPM holds the frame as well, though not its settings.
    ASSERT_EQ(render(dir + "/ppm-whole/f-%d.ppm", {"--frames", "80"}).status, 0);
    ASSERT_EQ(render(dir + "/ppm-part/f-%d.ppm", {"--frames", "45"}).status, 0);
    // A PPM stores no settings, so this resume can only go on from the pixels of the last frame
    // that reads.
    ASSERT_EQ(render(dir + "/ppm-part/f-%d.ppm", {"--frames", "80", "--resume"}).status, 0);
    expectSameFolders(dir + "/ppm-whole", dir + "/ppm-part");
}

TEST(Resume, OtherSettingsAreRefusedWithTheReason) {
    const std::string dir = freshTestDir();
    // Twelve frames leave f-12.png as the newest file, the one every refusal below names.
    ASSERT_EQ(render(dir + "/f-%d.png", {"--frames", "12"}).status, 0);
    const std::vector<std::string> before = listDir(dir);
    struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--size", "160x120", "--filter", "cross", "--raw", "10-15"},
         "it was rendered with the trail filter 'quad', this command's is 'cross'"},
        {{"--size", "160x120", "--filter", "quad"}, "it was rendered with the raw frames '10-15', this command's is 'none'"},
        {{"--size", "80x60", "--filter", "quad", "--raw", "10-15"}, "it is 160x120, this command's frames are 80x60"},
    };
    for (const auto& c : cases) {
        // These runs go through runProgram directly, so only the case's flags apply: the full
        // settings minus or changed in one place, without --quiet.
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--frames", "20", "--resume", "--output", dir + "/f-%d.png"});
        const ProgramResult r = runProgram(SPONGE_RENDER_PATH, args);
        EXPECT_EQ(r.status, 2);
        // The whole of standard error must be this single line: the file it would go on from, then
        // the one differing setting.
        EXPECT_EQ(r.err, "sponge-render: --resume: cannot go on from '" + dir + "/f-12.png': " + c.reason + "\n");
    }
    // After all three refusals the folder lists exactly what it did before.
    EXPECT_EQ(listDir(dir), before);
}

TEST(Resume, EveryPngSaysItsSettings) {
    const std::string dir = freshTestDir();
    // A single-file output with --frames 12 keeps only the last frame, which sponge:frame records
    // as 12.
    ASSERT_EQ(render(dir + "/still.png", {"--frames", "12"}).status, 0);
    ImageRead image;
    std::string error;
    ASSERT_TRUE(readImageFile(dir + "/still.png", &image, &error)) << error;
    // Without --flight the camera text reads 'fixed path', and sponge:raw repeats the --raw range
    // exactly as given.
    const ImageText expected = {{"sponge:size", "160x120"}, {"sponge:filter", "quad"}, {"sponge:camera", "fixed path"},
                                {"sponge:projection", "perspective"}, {"sponge:raw", "10-15"},  {"sponge:version", SPONGE_VERSION}, {"sponge:frame", "12"}};
    EXPECT_EQ(image.text, expected);
}

}  // namespace
