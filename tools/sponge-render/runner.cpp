/*
 * Runs a finished plan. runPlan checks standard output and allocates the single frame buffer. It
 * picks the first and last frame to write (a still, a part, or a --resume point) and opens the
 * output sink and the optional flight record. renderAndWrite then draws every frame in order into
 * that one buffer. Frames before the first written one are either loaded from disk, built by an
 * exact start, or drawn without being written. A failure abandons both sink and record; a stop
 * finishes what was written and returns the interruption status.
 */
#include "tools/sponge-render/runner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "render/animation.h"
#include "render/exact_start.h"
#include "render/frame_step.h"
#include "render/pixel_storage.h"
#include "tools/plumbing/interrupt.h"
#include "tools/sponge-render/flight_record.h"
#include "tools/sponge-render/frame_sinks.h"
#include "tools/sponge-render/frame_stamp.h"
#include "tools/sponge-render/messages.h"
#include "tools/sponge-render/progress.h"
#include "tools/sponge-render/resume.h"

// fps is 0 when no time was measured. For example, 600 frames in 10 seconds at 1920x1080 give 60
// fps and 60 * 2073600 / 1e6 = 124.416 Mrays/s.
std::string benchLine(const RenderPlan& plan, int frames, double seconds, int threads, const char* pathName) {
    const RenderOptions& options = plan.options;
    const double fps = seconds > 0 ? frames / seconds : 0.0;
    const double mrays = fps * options.width * options.height / 1e6;  // one ray per pixel
    char text[256];
    std::snprintf(text, sizeof text,
                  "frames %d  size %dx%d  filter %s  seconds %.3f  fps %.2f  Mrays/s %.3f  threads %d  path %s",
                  frames, options.width, options.height, options.filterName.c_str(), seconds, fps, mrays,
                  threads, pathName);
    // A plain perspective camera with one eye adds nothing to the line; any other camera is
    // described after it.
    if (options.camera.projection == Projection::Perspective && options.camera.stereo == StereoLayout::None) return text;
    return std::string(text) + "  camera " + cameraText(options.camera);
}

namespace {

// What runs before the first frame written when nothing on disk holds the buffer before it:
// the poses of the frames skipped go to the record, and the buffer comes from an exact start.
// The frame to go on from: firstWritten, or 1 when the second chain found no memory; 0 when a
// stop came first.
int startBefore(const RenderPlan& plan, const RenderSetup& setup, uint32_t* pixels, FlightRecord& record,
                Progress& progress, int firstWritten, FrameStamp* stamp, std::string* error) {
    const RenderOptions& options = plan.options;
    Animation poses = animationOf(plan);
    // The record gets the poses of frames 1 to firstWritten - 1 although they are not drawn here,
    // so its frames line up with the output. The loop does not run when record.empty() is true. A
    // failed add returns -1, which the caller reports as a failure.
    for (int frame = 1; frame < firstWritten && !record.empty(); ++frame) {
        if (!record.add(nextFrame(&poses, FrameInput{}), error)) return -1;
    }
    ExactStartOptions exact;
    exact.context = &progress;
    // Reports each frame the exact start draws and returns false once a stop is requested. After a
    // failed start the stop is checked first, so that case is not reported as lack of memory.
    exact.drawn = [](void* p, int frame) {
        static_cast<Progress*>(p)->update(frame);
        return !interruptRequested();
    };
    // A part's warm-up is bounded by the part's own length: a start it cannot prove is written
    // as such, and --join repairs the part from the one before.
    if (options.part) exact.longest = std::max(2 * exact.window, plan.partLast - plan.partFirst + 1);
    ExactStart start;
    if (!startExactly(animationOf(plan), setup, pixels, options.width, options.height, firstWritten, exact, &start)) {
        if (interruptRequested()) return 0;
        printNotice("not enough memory for a second " + std::to_string(options.width) + "x" +
                    std::to_string(options.height) + " chain to start at frame " + std::to_string(firstWritten) +
                    "; every frame from 1 is rendered");
        return 1;
    }
    // A start at frame 1 after tries means the chains ran but did not meet, so the whole lead-in
    // was drawn from frame 1.
    if (start.first == 1 && start.tried > 0) {
        printNotice("the chains from frame " + std::to_string(start.triedFirst) + " did not meet before frame " +
                    std::to_string(firstWritten) + "; every frame from 1 was rendered");
    }
    // The stamp carries the start's text only for a start after frame 1 or for any part.
    if (start.first > 1 || options.part) stamp->start = exactStartText(start);
    if (!start.proven) {
        printNotice("part " + std::to_string(options.part) + "/" + std::to_string(options.parts) + ": the chains from " +
                    "frame " + std::to_string(start.first) + " did not meet; its frames are written unproven, and "
                    "--join repairs them from the part before");
    }
    return firstWritten;
}

// The frames from startFrame (those before it already in pixels, or drawn here by an exact
// start); the status to exit with.
int renderAndWrite(const RenderPlan& plan, uint32_t* pixels, FrameSink& output, FlightRecord& record,
                   FrameStamp* stamp, int firstWritten, int lastWritten, int startFrame) {
    const RenderOptions& options = plan.options;
    FrameWorkspace workspace;
    const RenderSetup setup{options.filter, options.path, &workspace};

    // The progress line is drawn only when standard error is a terminal and --quiet is off.
    Progress progress(lastWritten, !options.quiet && isatty(2));
    double benchStart = 0.0;
    int lastDone = 0;
    std::string error;
    // Abandons both outputs rather than finishing them and returns status 1; lastDone tells the
    // progress line how far the render got.
    auto fail = [&](const std::string& why) {
        progress.finish(lastDone, "stopped");
        printError(why);
        output.abandon();
        record.abandon();
        return 1;
    };
    // A failure that a stop caused (a reader that went with the Ctrl-C, or a pipe nobody read
    // while the stop waited) ends the frames as the stop would; it is said, and what was
    // written so far is finished below.
    auto stoppedBy = [&](const std::string& why) {
        if (!interruptRequested()) return false;
        if (!options.quiet) printNotice(why);
        return true;
    };
    // startFrame 1 with a later firstWritten means nothing was loaded from disk, so the buffer
    // before firstWritten is built here. A resumed run already holds that frame in pixels.
    if (startFrame == 1 && firstWritten > 1) {
        startFrame = startBefore(plan, setup, pixels, record, progress, firstWritten, stamp, &error);
        if (startFrame < 0) return fail(error);
    }
    // Side-by-side eyes are composed into a frame of their own for the output.
    PixelStorage composed;
    if (options.camera.stereo == StereoLayout::SideBySide) {
        composed = allocatePixels(options.width, options.height);
        if (!composed) return fail("not enough memory to compose the eyes of a frame");
    }
    Animation animation = animationOf(plan);
    // A 0 from a stop still places the animation at 1; the loop below then draws nothing, because
    // it ends at frame 0.
    startAt(&animation, startFrame > 0 ? startFrame : 1);
    // frameAfter gives 0 after lastWritten, which ends the loop. Frames before firstWritten are
    // drawn and recorded but not written. For example, startFrame 1 with firstWritten 5 draws
    // frames 1 to 4 only to build the buffer.
    for (int frame = startFrame; frame != 0 && !interruptRequested(); frame = frameAfter(frame, lastWritten)) {
        // Benchmark timing begins at --from, so frames drawn only to reach it are not counted.
        if (frame == options.from) benchStart = progress.elapsedSeconds();
        const FrameRequest request = nextFrame(&animation, FrameInput{});
        drawFrame(request, setup, pixels, options.width, options.height);
        if (!record.add(request, &error)) {
            if (stoppedBy(error)) break;
            return fail(error);
        }
        // Checked once, after the first frame is drawn, when workspace.team may exist.
        if (frame == startFrame && workspace.team && workspace.team->size() < workspace.team->wanted()) {
            printNotice("the system started only " + std::to_string(workspace.team->size()) + " of the " +
                        std::to_string(workspace.team->wanted()) + " threads asked for; rendering with those");
        }
        const uint32_t* shown = pixels;
        // composeEyes writes into its own buffer, so pixels keeps the layout the next frame is
        // drawn from.
        if (composed && frame >= firstWritten) {
            composeEyes(options.camera, pixels, composed.get(), options.width, options.height);
            shown = composed.get();
        }
        if (frame >= firstWritten && !output.write(frame, shown, &error)) {
            if (stoppedBy(error)) break;
            return fail(error);
        }
        // lastDone advances only after the frame has been recorded and, if due, written.
        lastDone = frame;
        progress.update(lastDone);
    }
    const double benchSeconds = progress.elapsedSeconds() - benchStart;

    // Both outputs are finished after a stop too, so the frames written so far stay usable. An
    // error while finishing abandons them.
    if (!output.finish(&error) || !record.finish(&error)) return fail(error);
    if (!options.quiet && !record.keptText().empty()) printNotice(record.keptText());
    // A stop, or a failure that a stop caused, leaves lastDone short of lastWritten.
    const bool interrupted = lastDone < lastWritten;
    const std::string outcome = printableText(outcomeText(options.output, firstWritten, lastDone));
    const std::string interruption = outcome.empty() ? "interrupted" : "interrupted; " + outcome;
    progress.finish(lastDone, interrupted ? interruption : outcome);
    if (interrupted) {
        // Said even without a terminal: it explains the exit status and what the file holds.
        if (!options.quiet && !progress.enabled()) {
            printError("interrupted after " + std::to_string(lastDone) + " of " + std::to_string(lastWritten) +
                       " frames" + (outcome.empty() ? "" : "; " + outcome));
        }
        return interruptedStatus();
    }
    if (options.bench) {
        // Counts the frames from --from to lastWritten, the same span as benchSeconds; --from 100
        // with a last frame of 699 gives 600.
        const int timed = lastWritten - options.from + 1;
        // Without a team, the thread count reported is the default.
        const int threads = workspace.team ? workspace.team->size() : defaultRenderThreads();
        const std::string line = benchLine(plan, timed, benchSeconds, threads, renderPathName(options.path)) + "\n";
        // A closed or full standard output gives status 1 instead of a lost line.
        if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            printError(std::string("cannot write the benchmark line to standard output: ") + std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

}  // namespace

int runPlan(const RenderPlan& plan, bool standardOutputClosed) {
    const RenderOptions& options = plan.options;
    // Checked before any memory is taken or any frame drawn.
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
    int firstWritten = options.output.kind == OutputKind::Still ? plan.lastFrame : options.from;
    // A part writes only its own range; the frames before partFirst are still drawn to reach it.
    const int lastWritten = options.part ? plan.partLast : plan.lastFrame;
    if (options.part) firstWritten = plan.partFirst;
    FrameStamp stamp = frameStamp(plan);
    if (options.part) {
        stamp.part = std::to_string(options.part) + "/" + std::to_string(options.parts);
        // A part that begins at frame 1 needs no exact start, and its stamp says so.
        if (firstWritten == 1) stamp.start = "from frame 1";
    }
    int startFrame = 1;
    if (options.resume) {
        // The stamp is complete, part included, before resumePoint compares it with the PNG text
        // on disk.
        const int resumed = resumePoint(plan, stamp, buffer.get());
        // Status 2 marks a --resume that cannot go on.
        if (resumed < 0) return 2;
        if (resumed == plan.lastFrame) {
            printNotice("--resume: nothing to do, frames up to " + std::to_string(resumed) + " are on disk");
            return 0;
        }
        // pixels now holds frame resumed, so rendering starts at the next frame. startBefore is
        // skipped because startFrame is no longer 1.
        if (resumed > 0) {
            startFrame = resumed + 1;
            firstWritten = startFrame;
        }
    }
    if (options.output.kind == OutputKind::Encoded && !options.quiet) {
        const bool sphere = options.camera.projection == Projection::Equirect;
        // A stereo layout goes untold only when the chosen container and encoder cannot record it.
        const bool eyesUnsaid = options.camera.stereo != StereoLayout::None &&
                                !videoSaysStereoLayout(options.output.container, options.output.encoder);
        if (sphere || eyesUnsaid) {
            printNotice(std::string("the video will not say that it ") + (sphere ? "is a 360-degree picture" : "") +
                        (sphere && eyesUnsaid ? " or that it " : "") + (eyesUnsaid ? "holds two eyes" : "") +
                        " (ffmpeg cannot write that here): the README's \"Domes and headsets\" says how to tag it");
        }
    }
    // Installed before the sink opens, so a stop during its trial encode is reported as an
    // interruption.
    installInterruptHandlers();
    std::unique_ptr<FrameSink> output =
        makeFrameSink(options.output, options.width, options.height, firstWritten, lastWritten, &stamp);
    std::string error;
    if (!output->open(&error)) {
        printError(error);
        return interruptRequested() ? interruptedStatus() : 1;  // a trial encode a stop ended
    }
    FlightRecord record;
    // The record is opened only when --record named a path.
    if (!options.recordPath.empty() && !record.open(options.recordPath, &error)) {
        printError(error);
        return 1;
    }
    // Any std::bad_alloc that leaves renderAndWrite ends here, with both outputs abandoned and the
    // memory message.
    try {
        return renderAndWrite(plan, buffer.get(), *output, record, &stamp, firstWritten, lastWritten, startFrame);
    } catch (const std::bad_alloc&) {
        output->abandon();
        record.abandon();
        printError(memory);
        return 1;
    }
}
