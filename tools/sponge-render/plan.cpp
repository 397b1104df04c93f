#include "tools/sponge-render/plan.h"

#include <cstdint>

#include "flight/keyframes.h"
#include "tools/plumbing/file_io.h"
#include "tools/sponge-render/video_encodings.h"

namespace {

// A flight of every frame of a day at 60 frames a second is about 300 MB; no flight file needs
// more than that, and a device or a huge file named by mistake is refused rather than read.
constexpr long long LARGEST_FLIGHT = 1LL << 30;

// --quality, --preset and --lossless only where ffmpeg encodes, and only what its encoder takes.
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
    const int most = videoEncoding(target.container).mostQuality;
    if (quality && e.quality > most) {
        *message = "--quality: expected 0 to " + std::to_string(most) + " for " + codecAndExtensions(target.container) +
                   ", got " + std::to_string(e.quality);
        return false;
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

bool readFlight(RenderPlan* plan, std::string* message) {
    const RenderOptions& o = plan->options;
    std::string reason;
    if (!readWholeFile(o.flightPath, LARGEST_FLIGHT, &plan->flightText, &reason)) {
        *message = "--flight: cannot read '" + o.flightPath + "': " + reason;
        return false;
    }
    if (!parseFlight(plan->flightText, o.flightPath, &plan->flight, &reason)) {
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

}  // namespace

bool makePlan(const RenderOptions& options, RenderPlan* plan, std::string* message) {
    RenderPlan p;
    p.options = options;
    const RenderOptions& o = p.options;
    p.lastFrame = o.frames ? *o.frames : o.window ? INT32_MAX : 1;
    if (o.pace) p.pace = *o.pace;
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
    *plan = std::move(p);
    return true;
}

Animation animationOf(const RenderPlan& plan) {
    const RenderOptions& o = plan.options;
    Animation animation = fixedPathAnimation(o.rawFrom, o.rawTo);
    if (!o.flightPath.empty()) animation.flight = &plan.flight;
    if (o.explore) flyFrom(&animation, o.from);
    animation.aspect = static_cast<float>(o.width) / static_cast<float>(o.height);
    return animation;
}
