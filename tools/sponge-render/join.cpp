/*
 * Checks and joins a PNG sequence rendered in parts. runJoin first reads every frame's stamp
 * through readFrames, refusing the whole join when one differs from the plan's or disagrees on the
 * number of parts. It then walks the parts in order: a part with frames missing is named to run
 * again, one whose first frame carries a proven start is taken as it is, and any other goes to
 * repair, which needs the part before to be whole on disk. previousWhole carries that fact from
 * part to part, and only when no part must run again are the frames encoded into the --output
 * video.
 */
#include "tools/sponge-render/join.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "render/exact_start.h"
#include "render/frame_step.h"
#include "render/pixel_storage.h"
#include "text/decimal.h"
#include "tools/plumbing/image_codec.h"
#include "tools/plumbing/interrupt.h"
#include "tools/sponge-render/frame_sinks.h"
#include "tools/sponge-render/frame_stamp.h"
#include "tools/sponge-render/messages.h"

namespace {

// What the join knows of a frame on disk from its text alone.
struct FrameOnDisk {
    bool there = false;
    std::string start;  // its part's start, as the part wrote it
};

std::string partName(int part, int parts) { return std::to_string(part) + "/" + std::to_string(parts); }

// Each is a prefix test, since rfind(x, 0) looks only at position 0. Starts beginning with
// "repaired" are those repair writes.
bool provenStart(const std::string& start) {
    return start.rfind("proven", 0) == 0 || start == "from frame 1" || start.rfind("repaired", 0) == 0;
}

// Reads the text of every frame of the sequence: which are there, how many parts they were
// rendered in (*parts), and whether they were rendered with the plan's settings. False, said,
// when one was not; *parts 0 when no frame is there.
bool readFrames(const RenderPlan& plan, const FrameStamp& stamp, std::vector<FrameOnDisk>* frames, int* parts) {
    const RenderOptions& o = plan.options;
    *parts = 0;
    // A frame that is absent or unreadable is skipped and stays there = false; only a frame that
    // reads but differs ends the join.
    for (int frame = o.from; frame <= plan.lastFrame; ++frame) {
        const std::string path = sequenceFileName(o.join, frame);
        ImageText text;
        std::string reason;
        // One entry per frame from o.from: frame 7 of a run --from 5 is entry 2.
        FrameOnDisk& f = (*frames)[static_cast<size_t>(frame - o.from)];
        if (!readImageText(path, &text, &reason)) continue;
        reason = stampDifference(text, stamp, frame);
        const std::string* part = stampValue(text, "sponge:part");
        int k = 0, n = 0;
        // sponge:part must be K/N with both whole and at least 1; a frame with no sponge:part
        // fails here.
        const size_t slash = part ? part->find('/') : std::string::npos;
        if (reason.empty() && (slash == std::string::npos || !parseDecimal(part->substr(0, slash), 1, INT32_MAX, &k) ||
                               !parseDecimal(part->substr(slash + 1), 1, INT32_MAX, &n))) {
            reason = "it is no frame of a part (--part K/N wrote none of it)";
        } else if (reason.empty() && *parts != 0 && n != *parts) {
            reason = "it is a frame of " + std::to_string(n) + " parts, others of " + std::to_string(*parts);
        }
        if (!reason.empty()) {
            printError("--join: cannot join '" + path + "': " + reason);
            return false;
        }
        *parts = n;
        f.there = true;
        const std::string* start = stampValue(text, "sponge:start");
        f.start = start ? *start : "";
    }
    return true;
}

// The buffer before frame first, exact: from the frame before it on disk, or (the first part)
// from an exact start without bound. False, said, when it cannot be had.
bool bufferBefore(const RenderPlan& plan, const RenderSetup& setup, int first, PixelBuffer pixels) {
    const RenderOptions& o = plan.options;
    // Any part not starting at o.from continues from the frame before it on disk, which runJoin
    // has already checked to be whole.
    if (first > o.from) {
        const std::string path = sequenceFileName(o.join, first - 1);
        ImageRead image;
        std::string reason;
        if (!readImageFile(path, &image, &reason)) {
            printError("--join: cannot read '" + path + "': " + reason);
            return false;
        }
        // A stereo frame on disk holds both eyes composed into one picture; separateEyes turns it
        // back into the buffer layout drawFrame continues from.
        separateEyes(o.camera, image.pixels.data(), pixels, o.width, o.height);
        return true;
    }
    ExactStartOptions exact;
    // The exact start asks drawn as it goes, and drawn answers false once an interrupt is
    // requested.
    exact.drawn = [](void*, int) { return !interruptRequested(); };
    ExactStart start;
    return startExactly(animationOf(plan), setup, pixels, o.width, o.height, first, exact, &start);
}

// Part first..last rendered again from the exact buffer before it, until a frame comes out as
// it is on disk; those that differ are replaced. The frames replaced, or -1 (said) on failure.
int repair(const RenderPlan& plan, const RenderSetup& setup, FrameStamp stamp, int first, int last, PixelBuffer pixels) {
    const RenderOptions& o = plan.options;
    if (!bufferBefore(plan, setup, first, pixels)) return -1;
    // This text begins with "repaired", so a part whose first frame is rewritten here is taken as
    // proven by a later --join.
    stamp.start = "repaired by --join from frame " + std::to_string(first - 1);
    const size_t size = static_cast<size_t>(o.width) * static_cast<size_t>(o.height);
    Animation animation = animationOf(plan);
    startAt(&animation, first);
    int replaced = 0;
    std::vector<uint32_t> shown(size);  // the frame as written: the eyes side by side, if so
    for (int frame = first; frame <= last && !interruptRequested(); ++frame) {
        drawFrame(nextFrame(&animation, FrameInput{}), setup, pixels, o.width, o.height);
        // Compared in the written form, since a stereo frame on disk holds the composed eyes.
        composeEyes(o.camera, pixels, shown.data(), o.width, o.height);
        const std::string path = sequenceFileName(o.join, frame);
        ImageRead image;
        std::string reason;
        // A frame that cannot be read counts as different, so it is rewritten instead of ending
        // the repair.
        if (readImageFile(path, &image, &reason) && image.pixels == shown) {
            return replaced;  // the same buffer as an uninterrupted run's: so are the rest
        }
        FileTarget file;
        if (!prepareFileTarget(path, &file, &reason) ||
            !writeImageFile(file, ImageFormat::Png, shown.data(), o.width, o.height, &reason, stampText(stamp, frame))) {
            printError("--join: cannot write '" + path + "': " + reason);
            return -1;
        }
        ++replaced;
    }
    // An interrupt before last makes the repair fail, though the frames already replaced stay on
    // disk.
    return interruptRequested() ? -1 : replaced;
}

// The joined frames into the video --output names.
int encode(const RenderPlan& plan, const FrameStamp& stamp) {
    const RenderOptions& o = plan.options;
    std::unique_ptr<FrameSink> video = makeFrameSink(o.output, o.width, o.height, o.from, plan.lastFrame, &stamp);
    std::string error;
    if (!video->open(&error)) {
        printError(error);
        // An interrupt during open is reported with the interrupted status rather than 1.
        return interruptRequested() ? interruptedStatus() : 1;
    }
    // An interrupt ends this loop early, but finish still runs below, so the video keeps the
    // frames written so far.
    for (int frame = o.from; frame <= plan.lastFrame && !interruptRequested(); ++frame) {
        ImageRead image;
        std::string reason;
        const std::string path = sequenceFileName(o.join, frame);
        if (!readImageFile(path, &image, &reason)) {
            printError("--join: cannot read '" + path + "': " + reason);
            video->abandon();
            return 1;
        }
        if (!video->write(frame, image.pixels.data(), &error)) {
            printError(error);
            video->abandon();
            return 1;
        }
    }
    if (!video->finish(&error)) {
        printError(error);
        return 1;
    }
    // Checked after finish: an interrupted encode exits with the interrupted status and prints no
    // outcome.
    if (interruptRequested()) return interruptedStatus();
    printNotice(outcomeText(o.output, o.from, plan.lastFrame));
    return 0;
}

}  // namespace

int runJoin(const RenderPlan& plan) {
    const RenderOptions& o = plan.options;
    installInterruptHandlers();
    const FrameStamp stamp = frameStamp(plan);
    std::vector<FrameOnDisk> frames(static_cast<size_t>(plan.lastFrame - o.from + 1));
    int parts = 0;
    if (!readFrames(plan, stamp, &frames, &parts)) return 2;
    // parts stays 0 only when no frame was on disk, since each accepted frame sets it.
    if (parts == 0) {
        printError("--join: no frame of '" + o.join.path + "' from " + std::to_string(o.from) + " to " +
                   std::to_string(plan.lastFrame) + " is on disk");
        return 1;
    }
    const PixelStorage pixels = allocatePixels(o.width, o.height);
    if (!pixels) {
        printError("not enough memory for a " + std::to_string(o.width) + "x" + std::to_string(o.height) + " frame");
        return 1;
    }
    FrameWorkspace workspace;
    const RenderSetup setup{o.filter, o.path, &workspace};
    std::string again;        // the parts to run again
    // True at first because part 1 has no part before it. It turns false only after a part with
    // missing frames, which is also added to again, so a part skipped because of it never reaches
    // encoding.
    bool previousWhole = true;  // the part before is on disk, exact
    for (int part = 1; part <= parts; ++part) {
        int first = 0, last = 0;
        partRange(o.from, plan.lastFrame, part, parts, &first, &last);
        const std::string name = "part " + partName(part, parts);
        int missingFirst = 0, missingLast = 0, missing = 0;
        for (int frame = first; frame <= last; ++frame) {
            if (frames[static_cast<size_t>(frame - o.from)].there) continue;
            // With frames 12 and 15 of 10-20 missing, missing ends at 2, missingFirst at 12 and
            // missingLast at 15.
            if (missing++ == 0) missingFirst = frame;
            missingLast = frame;
        }
        if (missing > 0) {
            printNotice(name + ": " + std::to_string(missing) + " of frames " + std::to_string(first) + "-" +
                        std::to_string(last) + " missing (the first " + std::to_string(missingFirst) + ", the last " +
                        std::to_string(missingLast) + "): run --part " + partName(part, parts) + " again");
            again += " --part " + partName(part, parts);
            previousWhole = false;
            continue;
        }
        // A part's start is read from its first frame alone.
        const std::string& start = frames[static_cast<size_t>(first - o.from)].start;
        if (provenStart(start)) {
            printNotice(name + ": " + start);
            previousWhole = true;
            continue;
        }
        if (!previousWhole) {
            printNotice(name + ": not proven, and the part before is not whole: it is repaired once that is");
            continue;
        }
        // Rewritten frames keep this part's K/N, so a later join still reads them as frames of
        // this part.
        FrameStamp partStamp = stamp;
        partStamp.part = partName(part, parts);
        const int replaced = repair(plan, setup, partStamp, first, last, pixels.get());
        // A failed repair ends the join at once, leaving later parts unchecked.
        if (replaced < 0) return interruptRequested() ? interruptedStatus() : 1;
        printNotice(name + ": repaired " + std::to_string(replaced) + " frame" + (replaced == 1 ? "" : "s") +
                    " from frame " + std::to_string(first - 1));
        previousWhole = true;
    }
    if (!again.empty()) {
        printError("--join: run again:" + again);
        return 1;
    }
    return o.output.kind == OutputKind::None ? 0 : encode(plan, stamp);
}
