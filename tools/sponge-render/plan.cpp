#include "tools/sponge-render/plan.h"

#include <cstdint>

#include "flight/keyframes.h"
#include "text/file_names.h"
#include "tools/plumbing/file_io.h"
#include "tools/sponge-render/video_encodings.h"

namespace {

// A flight of every frame of a day at 60 frames a second is about 300 MB; no flight file needs
// more than that, and a device or a huge file named by mistake is refused rather than read.
constexpr long long LARGEST_FLIGHT = 1LL << 30;

// --quality, --preset and --lossless only where ffmpeg encodes, and only what its encoder takes
// (the options read the quality within its codec's range).
bool checkEncoderChoice(const OutputTarget& target, std::string* message) {
    const EncoderChoice& e = target.encoder;
    const bool quality = e.quality >= 0, preset = !e.preset.empty();
    const char* flag = quality ? "--quality" : preset ? "--preset" : e.lossless ? "--lossless" : nullptr;
    if (flag == nullptr) return true;
    if (target.kind != OutputKind::Encoded) {
        *message = std::string(flag) + ": only a video (.mp4, .mkv or .webm --output) is encoded";
        return false;
    }
    if (e.lossless) {
        if (target.container != Container::Mkv) {
            *message = "--lossless: an exact video is FFV1 in Matroska: name a .mkv --output";
            return false;
        }
        if (quality || preset) {
            *message = std::string(quality ? "--quality" : "--preset") + ": a lossless video has no quality or preset";
            return false;
        }
    }
    return true;
}

// The frames --from and --raw name against the last frame; whose it is, for the message.
bool checkAgainstLastFrame(const RenderPlan& plan, const std::string& whose, std::string* message) {
    const RenderOptions& o = plan.options;
    if (o.from > plan.lastFrame) {
        *message = "--from: " + std::to_string(o.from) + " is after the last frame (" + whose + ")";
        return false;
    }
    // Raw frames that all lie after the last frame would never be drawn: a mistake to say.
    if (o.rawFrom != 0 && o.rawFrom > plan.lastFrame) {
        *message = "--raw: frames " + std::to_string(o.rawFrom) + "-" + std::to_string(o.rawTo) +
                   " all lie after the last frame (" + std::to_string(plan.lastFrame) + ")";
        return false;
    }
    return true;
}

// The flight file a line at a time: a file that is no flight is refused at its first bad line,
// however large it is.
bool readFlight(RenderPlan* plan, std::string* message) {
    const RenderOptions& o = plan->options;
    FlightReader reader;
    reader.name = o.flightPath;
    std::string reason, bad;
    const auto line = [&](std::string_view text) { return readFlightLine(&reader, text, &bad); };
    switch (readLines(o.flightPath, FLIGHT_LONGEST_LINE, LARGEST_FLIGHT, line, &reason)) {
        case LinesRead::Done: break;
        case LinesRead::Stopped: *message = "--flight: " + bad; return false;
        case LinesRead::Failed: *message = "--flight: cannot read '" + o.flightPath + "': " + reason; return false;
    }
    if (!finishFlight(&reader, &plan->flight, &reason)) {
        *message = "--flight: " + reason;
        return false;
    }
    const int last = flightLastFrame(plan->flight);
    if (!o.frames) {
        plan->lastFrame = last;
    } else if (*o.frames > last) {
        *message = "--frames: " + std::to_string(*o.frames) + " is after the last frame of the flight (" +
                   std::to_string(last) + " in " + o.flightPath + ")";
        return false;
    }
    return checkAgainstLastFrame(*plan, std::to_string(plan->lastFrame) + ", the last of " + o.flightPath, message);
}

// Does the plan's --output write the file at path (any frame of a sequence, or its one file)?
bool outputWrites(const RenderPlan& plan, const std::string& path) {
    const OutputTarget& out = plan.options.output;
    switch (out.kind) {
        case OutputKind::None: return false;
        case OutputKind::Sequence: {
            const size_t slash = path.rfind('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            int frame = 0;
            bool exact = false;
            return sequenceFrameOf(out, name, &frame, &exact) && frame >= plan.options.from &&
                   frame <= plan.lastFrame && sameFile(sequenceFileName(out, frame), path);
        }
        default: return sameFile(out.path, path);
    }
}

// One file as input and output, or as two outputs, would lose what one of them holds.
bool checkFilesApart(const RenderPlan& plan, std::string* message) {
    const RenderOptions& o = plan.options;
    if (!o.recordPath.empty() && !o.flightPath.empty() && sameFile(o.recordPath, o.flightPath)) {
        *message = "--record: " + quoted(o.recordPath) + " is the --flight file itself; record to another file";
        return false;
    }
    if (!o.recordPath.empty() && outputWrites(plan, o.recordPath)) {
        *message = "--record: " + quoted(o.recordPath) +
                   (o.output.toStandardOutput() ? std::string(" is standard output, where --output - streams the video")
                                                : " is also written by --output " + quoted(o.output.path));
        return false;
    }
    if (!o.flightPath.empty() && outputWrites(plan, o.flightPath)) {
        *message = "--output: " + quoted(o.output.path) + " would replace the --flight file " + quoted(o.flightPath);
        return false;
    }
    return true;
}

// --part and --join against the rest: a part is frames of a sequence, a join reads one.
bool checkPartsAndJoin(RenderPlan* plan, std::string* message) {
    const RenderOptions& o = plan->options;
    const bool join = o.join.kind != OutputKind::None;
    if (o.part == 0 && !join) return true;
    const char* flag = o.part ? "--part" : "--join";
    const char* clash = o.resume ? "--resume" : !o.recordPath.empty() ? "--record" : o.window ? "--window"
                        : o.bench ? "--bench" : o.part && join ? "--join" : nullptr;
    if (clash) {
        *message = std::string(flag) + ": not with " + clash;
        return false;
    }
    if (o.part) {
        if (o.output.kind != OutputKind::Sequence) {
            *message = "--part: a part writes frames of an image sequence: give --output a file name with %d";
            return false;
        }
        const long long frames = static_cast<long long>(plan->lastFrame) - o.from + 1;
        if (o.parts > frames) {
            *message = "--part: " + std::to_string(o.parts) + " parts of " + std::to_string(frames) +
                       " frames: some would be empty";
            return false;
        }
        partRange(o.from, plan->lastFrame, o.part, o.parts, &plan->partFirst, &plan->partLast);
        return true;
    }
    if (o.output.kind != OutputKind::None && o.output.kind != OutputKind::Y4m && o.output.kind != OutputKind::Encoded) {
        *message = "--join: --output is the video the joined frames are encoded into (.mp4, .mkv, .webm or .y4m)";
        return false;
    }
    return true;
}

// The size follows the camera unless --size says otherwise: an eye of 180x180 for the
// fisheye, 360x180 for the equirect, two of them for stereo.
bool checkCamera(RenderPlan* plan, std::string* message) {
    RenderOptions& o = plan->options;
    if (!o.sizeGiven && (o.camera.projection != Projection::Perspective || o.camera.stereo != StereoLayout::None)) {
        o.width = o.camera.projection == Projection::Equirect ? 360 : o.camera.projection == Projection::Fisheye ? 180 : 240;
        o.height = 180;
        if (o.camera.stereo == StereoLayout::TopBottom) o.height *= 2;
        if (o.camera.stereo == StereoLayout::SideBySide) o.width *= 2;
    }
    if (o.camera.stereo == StereoLayout::TopBottom) o.output.encoder.stereoMode = "top_bottom";
    if (o.camera.stereo == StereoLayout::SideBySide) o.output.encoder.stereoMode = "left_right";
    const char* error = cameraSizeError(o.camera, o.width, o.height);
    if (!error) return true;
    *message = "--size " + std::to_string(o.width) + "x" + std::to_string(o.height) + ": " + error;
    return false;
}

}  // namespace

void partRange(int first, int last, int part, int parts, int* partFirst, int* partLast) {
    const long long frames = static_cast<long long>(last) - first + 1;
    *partFirst = static_cast<int>(first + frames * (part - 1) / parts);
    *partLast = static_cast<int>(first + frames * part / parts - 1);
}

bool makePlan(const RenderOptions& options, RenderPlan* plan, std::string* message) {
    RenderPlan p;
    p.options = options;
    const RenderOptions& o = p.options;
    p.lastFrame = o.frames ? *o.frames : o.window ? INT32_MAX : 1;
    if (o.pace) p.pace = *o.pace;
    if (!checkCamera(&p, message)) return false;
    if (o.resume && !o.recordPath.empty()) {
        *message = "--resume: --record would miss the frames rendered before";
        return false;
    }
    if (o.explore && !o.window) {
        *message = "--explore: free flight needs a window (--window)";
        return false;
    }
    if (o.pace && !o.window) {
        *message = "--pace: only a window (--window) is paced";
        return false;
    }
    // With a flight, the last frame is known once it is read.
    if (o.flightPath.empty() && !checkAgainstLastFrame(p, "--frames " + std::to_string(p.lastFrame), message)) {
        return false;
    }
    if (o.resume && o.output.kind != OutputKind::Sequence) {
        *message = "--resume: only an image sequence (a %d in the --output file name) goes on where it stopped";
        return false;
    }
    if (!checkEncoderChoice(o.output, message)) return false;
    if (!o.flightPath.empty() && !readFlight(&p, message)) return false;
    if (!checkFilesApart(p, message)) return false;
    if (!checkPartsAndJoin(&p, message)) return false;
    *plan = std::move(p);
    return true;
}

Animation animationOf(const RenderPlan& plan) {
    const RenderOptions& o = plan.options;
    Animation animation = fixedPathAnimation(o.rawFrom, o.rawTo);
    if (!o.flightPath.empty()) animation.flight = &plan.flight;
    if (o.explore) flyFrom(&animation, o.from);
    animation.camera = o.camera;
    animation.aspect = eyeAspect(o.camera, o.width, o.height);
    return animation;
}
