/*
 * Runs one render from checked options to its exit status. runRender refuses a closed standard
 * output where one is needed, allocates the frame buffer and, with --resume, finds where an image
 * sequence stopped. It then opens the frame output and the flight record and hands them to
 * renderAndWrite. That loop draws each frame into the one buffer, records its pose, writes it from
 * firstWritten on and updates the progress line; on failure the output and record are abandoned,
 * otherwise finished, and with --bench a benchLine goes to standard output. The exit status is 0,
 * 1 on failure, 2 when a resume cannot go on, or interruptedStatus.
 */
#include "tools/sponge-render/render_run.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "render/animation.h"
#include "render/frame_step.h"
#include "render/pixel_storage.h"
#include "tools/sponge-render/flight_record.h"
#include "tools/sponge-render/frame_output.h"
#include "tools/sponge-render/frame_stamp.h"
#include "tools/sponge-render/image_file.h"
#include "tools/sponge-render/interrupt.h"
#include "tools/sponge-render/messages.h"
#include "tools/sponge-render/progress.h"

std::string benchLine(const RenderOptions& options, int frames, double seconds, int threads, const char* pathName) {
    // Frames per second over the timed seconds, or 0 when no time passed; with one ray per pixel,
    // 240x180 at 100 fps gives 4.32 Mrays/s.
    const double fps = seconds > 0 ? frames / seconds : 0.0;
    const double mrays = fps * options.width * options.height / 1e6;  // one ray per pixel
    char text[256];
    std::snprintf(text, sizeof text,
                  "frames %d  size %dx%d  filter %s  seconds %.3f  fps %.2f  Mrays/s %.3f  threads %d  path %s",
                  frames, options.width, options.height, options.filterName.c_str(), seconds, fps, mrays,
                  threads, pathName);
    return text;
}

namespace {

// The frame numbers a sequence's files in its folder carry, between first and last.
std::vector<int> framesOnDisk(const OutputTarget& target, int first, int last) {
    const size_t slash = target.prefix.rfind('/');
    // The folder keeps its trailing slash; a prefix with no slash lists the current folder.
    const std::string folder = slash == std::string::npos ? "." : target.prefix.substr(0, slash + 1);
    const std::string start = slash == std::string::npos ? target.prefix : target.prefix.substr(slash + 1);
    std::vector<int> frames;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return frames;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= start.size() + target.suffix.size() || name.compare(0, start.size(), start) != 0) continue;
        const std::string number = name.substr(start.size(), name.size() - start.size() - target.suffix.size());
        const size_t digits = number.find_first_not_of(' ');
        // More than ten digits is not taken as a frame number, and the limit keeps n from
        // overflowing in the loop below.
        if (digits == std::string::npos || number.size() - digits > 10) continue;
        long long n = 0;
        bool whole = true;
        for (size_t i = digits; i < number.size(); ++i) {
            whole = whole && number[i] >= '0' && number[i] <= '9';
            n = n * 10 + (number[i] - '0');
        }
        if (!whole || n < first || n > last) continue;
        // Only the name this run would give the frame, padding and all.
        const std::string path = sequenceFileName(target, static_cast<int>(n));
        // path may start with the folder, so name must match its end; f42.png is skipped when this
        // run writes f00042.png.
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
            frames.push_back(static_cast<int>(n));
        }
    }
    closedir(dir);
    // Newest first, so resumePoint tries the highest frame and falls back to older ones.
    std::sort(frames.rbegin(), frames.rend());
    return frames;
}

// --resume: the newest frame on disk that reads whole, into pixels; 0 when there is none, -1
// (said on standard error) when it was rendered with other settings.
int resumePoint(const RenderOptions& options, const FrameStamp& stamp, uint32_t* pixels) {
    // A frame that does not read is passed over; the first one that does decides, and no older
    // frame is tried after it.
    for (const int frame : framesOnDisk(options.output, options.from, options.frames)) {
        const std::string path = sequenceFileName(options.output, frame);
        ImageRead image;
        std::string reason;
        if (!readImageFile(path, &image, &reason)) {
            printNotice("--resume: '" + path + "' does not read (" + reason + "); it is rendered again");
            continue;
        }
        if (image.width != options.width || image.height != options.height) {
            reason = "it is " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", this command's " +
                     "frames are " + std::to_string(options.width) + "x" + std::to_string(options.height);
        } else if (options.output.imageFormat == ImageFormat::Png) {
            reason = stampDifference(image.text, stamp, frame);
        }
        if (!reason.empty()) {
            printError("--resume: cannot go on from '" + path + "': " + reason);
            return -1;
        }
        // The resumed frame's pixels fill the buffer, so the frames drawn after it start from what
        // it holds.
        std::copy(image.pixels.begin(), image.pixels.end(), pixels);
        return frame;
    }
    return 0;
}

// The frames from startFrame (those before it already in pixels); the status to exit with.
int renderAndWrite(const RenderOptions& options, uint32_t* pixels, FrameOutput& output, FlightRecord& record,
                   int firstWritten, int startFrame) {
    Animation animation = animationOf(options);
    // The animation starts at startFrame instead of frame 1.
    startAt(&animation, startFrame);
    FrameWorkspace workspace;
    const RenderSetup setup{options.filter, options.path, &workspace};

    Progress progress(options.frames, !options.quiet && isatty(2));
    double benchStart = 0.0;
    int lastDone = 0;
    std::string error;
    // Every failure after opening goes through here: the progress line closes as stopped, and the
    // output and record are abandoned rather than finished. It returns 1.
    auto fail = [&](const std::string& why) {
        progress.finish(lastDone, "stopped");
        printError(why);
        output.abandon();
        record.abandon();
        return 1;
    };
    // The loop ends when frameAfter gives 0 after the last frame, or on an interrupt; lastDone
    // then tells which.
    for (int frame = startFrame; frame != 0 && !interruptRequested(); frame = frameAfter(frame, options.frames)) {
        // Timing starts at --from, so frames drawn only to reach it are left out of the benchmark.
        if (frame == options.from) benchStart = progress.elapsedSeconds();
        const FrameRequest request = nextFrame(&animation, FrameInput{});
        drawFrame(request, setup, pixels, options.width, options.height);
        // The pose of every drawn frame is recorded, including frames before firstWritten.
        if (!record.add(request.frame, request.pose, &error)) return fail(error);
        // The check runs on the first drawn frame only, so the shortfall is reported once.
        if (frame == startFrame && workspace.team && workspace.team->size() < workspace.team->wanted()) {
            printNotice("the system started only " + std::to_string(workspace.team->size()) + " of the " +
                        std::to_string(workspace.team->wanted()) + " threads asked for; rendering with those");
        }
        // Frames before firstWritten are drawn but not written: a still writes only the last
        // frame, and a resume writes only what is not already on disk.
        if (frame >= firstWritten && !output.write(frame, pixels, &error)) {
            // A Ctrl-C at the terminal also ends the program reading the stream, so the
            // broken pipe that follows is part of the interruption, not a failure.
            if (interruptRequested() && options.output.toStandardOutput()) {
                progress.finish(lastDone, "interrupted");
                return record.finish(&error) ? interruptedStatus() : fail(error);
            }
            return fail(error);
        }
        lastDone = frame;
        progress.update(lastDone);
    }
    const double benchSeconds = progress.elapsedSeconds() - benchStart;

    if (!output.finish(&error) || !record.finish(&error)) return fail(error);
    // Example: with 100 frames and a Ctrl-C after 40, lastDone is 40, the summary reads
    // interrupted; wrote ..., and the status is interruptedStatus.
    const bool interrupted = lastDone < options.frames;
    const std::string outcome = printableText(outcomeText(options.output, firstWritten, lastDone));
    const std::string interruption = outcome.empty() ? "interrupted" : "interrupted; " + outcome;
    progress.finish(lastDone, interrupted ? interruption : outcome);
    if (interrupted) {
        // Said even without a terminal: it explains the exit status and what the file holds.
        if (!options.quiet && !progress.enabled()) {
            printError("interrupted after " + std::to_string(lastDone) + " of " + std::to_string(options.frames) +
                       " frames" + (outcome.empty() ? "" : "; " + outcome));
        }
        return interruptedStatus();
    }
    if (options.bench) {
        // Frames from --from to the last: --from 11 of 100 times 90 frames.
        const int timed = options.frames - options.from + 1;
        const int threads = workspace.team ? workspace.team->size() : defaultRenderThreads();
        const std::string line = benchLine(options, timed, benchSeconds, threads, renderPathName(options.path)) + "\n";
        // A failed write or flush of the line fails the run, since that line is the run's only
        // result.
        if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            printError(std::string("cannot write the benchmark line to standard output: ") + std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

}  // namespace

int runRender(const RenderOptions& options, bool standardOutputClosed) {
    // Checked before anything is allocated or opened.
    if (standardOutputClosed && (options.bench || options.output.toStandardOutput())) {
        printError(std::string("standard output is closed, and ") +
                   (options.bench ? "--bench prints its line there" : "--output - streams the video there"));
        return 1;
    }
    const std::string memory = "not enough memory for a " + std::to_string(options.width) + "x" +
                               std::to_string(options.height) + " frame";
    const PixelStorage buffer = allocatePixels(options.width, options.height);
    if (!buffer) {
        printError(memory);
        return 1;
    }

    // A still is the last frame alone; everything else starts at --from, or, resumed, after
    // the last frame on disk.
    int firstWritten = options.output.kind == OutputKind::Still ? options.frames : options.from;
    const FrameStamp stamp = frameStamp(options);
    int startFrame = 1;
    if (options.resume) {
        const int resumed = resumePoint(options, stamp, buffer.get());
        // Status 2 sets a refused resume apart from the other failures, which return 1.
        if (resumed < 0) return 2;
        // Every frame through the last is already on disk, so nothing is opened or rendered.
        if (resumed == options.frames) {
            printNotice("--resume: nothing to do, frames up to " + std::to_string(resumed) + " are on disk");
            return 0;
        }
        if (resumed > 0) {
            // Example: with frames 1-37 on disk out of 100, rendering starts at 38 and writes 38
            // to 100.
            startFrame = resumed + 1;
            firstWritten = startFrame;
        }
    }
    // Installed before the output opens, so a Ctrl-C during rendering is seen by
    // interruptRequested in the loop.
    installInterruptHandlers();
    std::unique_ptr<FrameOutput> output =
        makeFrameOutput(options.output, options.width, options.height, firstWritten, options.frames, stamp);
    std::string error;
    if (!output->open(&error)) {
        printError(error);
        return 1;
    }
    FlightRecord record;
    if (!options.recordPath.empty() && !record.open(options.recordPath, &error)) {
        printError(error);
        return 1;
    }
    // Memory can also run out during rendering; then the output and record are abandoned as on any
    // other failure.
    try {
        return renderAndWrite(options, buffer.get(), *output, record, firstWritten, startFrame);
    } catch (const std::bad_alloc&) {
        output->abandon();
        record.abandon();
        printError(memory);
        return 1;
    }
}
