#include "host/live_view.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "flight/flight_keys.h"
#include "text/file_names.h"
#include "host/display_window.h"
#include "host/frame_loop.h"
#include "host/overlay_text.h"
#include "host/report_line.h"
#include "host/window_constants.h"
#include "render/animation.h"
#include "render/exact_start.h"
#include "render/frame_rate.h"
#include "render/frame_step.h"
#include "tools/plumbing/image_codec.h"
#include "tools/plumbing/interrupt.h"
#include "tools/sponge-render/flight_marks.h"
#include "tools/sponge-render/flight_record.h"
#include "tools/sponge-render/frame_stamp.h"
#include "tools/sponge-render/messages.h"

namespace {

struct LiveView {
    const RenderPlan* plan = nullptr;
    Animation animation;
    RenderSetup setup;
    PlatformAnswers platform;        // the clock and the frame-rate line
    FlightRecord* record = nullptr;  // --record's; a failure to write it ends the view
    std::string recordPath;
    bool recordFailed = false;
    FrameStamp stamp;      // what F12's PNGs say they are
    bool heldRaw = false;  // the frame drawn last was raw because Space was held
    bool drawnRaw = false;  // the frame drawn last was raw, whatever made it so
    // The overlay (H) and what it says beyond the animation: the rate over the last second and
    // the file written last.
    bool overlayShown = false;
    bool overlayAsked = false;  // H was pressed once
    std::string lastFile;
    // Free flight's marks: K's keyframes and their file, the bookmarks 1 to 9.
    std::vector<FlightKey> keyframes;
    std::string keyframesFile;
    Bookmarks bookmarks;
    // Mouse look: a click on the picture while flying turns it on, Escape off. A press that
    // moves the mouse further than a few pixels before it is let go is a drag, not a click.
    bool mouseLook = false;
    int pressMoved = -1;  // pixels moved since the left button went down; -1: it is up
    uint32_t rateStartMs = 0;
    int rateFrames = -1;  // frames since rateStartMs; -1: not started
    double framesPerSecond = 0.0;
};

const char* const LIVE_VIEW_KEYS = "H hides this, Space held draws raw\nF11 fullscreen, F12 saves the frame, Esc ends";

// Frames drawn a second, over about a second, for the overlay.
void countFrame(LiveView* view) {
    const uint32_t now = hostClockMs(nullptr);
    if (view->rateFrames < 0) {
        view->rateStartMs = now;
        view->rateFrames = 0;
        return;
    }
    ++view->rateFrames;
    const uint32_t elapsed = now - view->rateStartMs;
    if (elapsed < 1000) return;
    view->framesPerSecond = view->rateFrames * 1000.0 / elapsed;
    view->rateStartMs = now;
    view->rateFrames = 0;
}

// The window's keys by their place, as the controls of free flight. A drag is a move with the
// left button held, or any move in mouse look.
FlightInput flightInput(const HostInput& in, bool mouseLook) {
    FlightInput out;
    for (size_t i = 0; i < FLIGHT_KEY_COUNT; ++i) {
        const FlightKeyBinding& binding = FLIGHT_KEYS[i];
        for (int k = 0; k < KEY_COUNT; ++k) {
            const HostKey key = static_cast<HostKey>(k);
            if (std::strcmp(hostKeyCode(key), binding.code) != 0) continue;
            if (actsOnPress(binding.control) ? keyPressed(in, key) : keyHeld(in, key)) out.controls |= 1u << binding.control;
        }
    }
    if (in.leftButton || mouseLook) {
        out.dragX = in.mouseDx;
        out.dragY = in.mouseDy;
    }
    out.wheel = in.wheel;
    return out;
}

// K and the digits in free flight, on the frame on screen: a keyframe, a bookmark stored, or
// (with Shift) the camera sent to a bookmark in the next frame. A file that cannot be written
// is said, and the view goes on.
void markPoses(LiveView* view, const HostInput& input, FrameInput* next) {
    const Animation& a = view->animation;
    if (!view->plan->options.explore || a.frame == 0) return;
    std::string error;
    if (keyPressed(input, KEY_K)) {
        if (view->keyframes.empty()) view->keyframesFile = keyframesPath(view->recordPath, a.frame);
        if (addKeyframe(&view->keyframes, a.frame, a.pose, view->keyframesFile, &error)) {
            printNotice("keyframe " + std::to_string(view->keyframes.size()) + " (frame " + std::to_string(a.frame) +
                        ") in " + quoted(view->keyframesFile));
            view->lastFile = view->keyframesFile;
        } else {
            printError(error);
        }
    }
    for (int number = 1; number <= BOOKMARK_COUNT; ++number) {
        const HostKey key = static_cast<HostKey>(KEY_1 + number - 1);
        if (!keyPressed(input, key)) continue;
        const bool shift = (input.shifted >> key & 1u) != 0;
        Bookmarks& marks = view->bookmarks;
        if (shift && marks.set[number - 1]) {
            next->jump = true;
            next->jumpPose = marks.pose[number - 1];
        } else if (!shift) {
            if (storeBookmark(&marks, number, a.pose, &error)) {
                if (!marks.path.empty()) view->lastFile = "bookmark " + std::to_string(number);
            } else {
                printError(error);
            }
        }
    }
}

void watchClicks(LiveView* view, const HostInput& input) {
    if (view->mouseLook || !view->plan->options.explore) return;
    if (input.leftWentDown) view->pressMoved = 0;
    if (view->pressMoved >= 0) view->pressMoved += input.leftMoved;
    if (input.leftWentUp || (!input.leftButton && view->pressMoved >= 0)) {
        if (view->pressMoved >= 0 && view->pressMoved <= 3) view->mouseLook = true;
        view->pressMoved = -1;
    }
}

bool mouseLookOf(void* context) { return static_cast<const LiveView*>(context)->mouseLook; }

bool leaveMouseLook(void* context) {
    LiveView* view = static_cast<LiveView*>(context);
    const bool was = view->mouseLook;
    view->mouseLook = false;
    return was;
}

bool renderNext(void* context, const HostInput& input, int, PixelBuffer pixels, int width, int height) {
    LiveView* view = static_cast<LiveView*>(context);
    FrameInput frameInput;
    frameInput.spaceHeld = keyHeld(input, KEY_SPACE) || input.pad.rawButton;
    frameInput.flight = flightInput(input, view->mouseLook);
    watchClicks(view, input);
    addGamepad(input.pad, &frameInput.flight);
    markPoses(view, input, &frameInput);
    const FrameRequest request = nextFrame(&view->animation, frameInput);
    drawFrame(request, view->setup, pixels, width, height);
    view->heldRaw = frameInput.spaceHeld;
    view->drawnRaw = request.blendEnabled == 0;
    if (keyPressed(input, KEY_H)) {
        view->overlayShown = !view->overlayShown;
        view->overlayAsked = true;
    }
    countFrame(view);
    reportFrameRate(view->platform);
    std::string error;
    if (!view->record->add(request, &error)) {
        printError(error);
        view->recordFailed = true;
        return false;
    }
    return !interruptRequested();
}

// F12: the frame on screen, whole, under its number, like every other output file.
void keepFrame(void* context, const uint32_t* pixels, int width, int height, int frame) {
    LiveView* view = static_cast<LiveView*>(context);
    if (frame == 0) {
        printError("F12: no frame has been shown yet");
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "sponge-%08d.png", frame);
    // The frame on screen is the one drawn last: say so when Space made it raw.
    FrameStamp stamp = view->stamp;
    if (view->heldRaw) stamp.raw = stamp.raw == "none" ? "Space held" : stamp.raw + ", Space held";
    FileTarget file;
    std::string reason;
    if (!prepareFileTarget(name, &file, &reason) ||
        !writeImageFile(file, ImageFormat::Png, pixels, width, height, &reason, stampText(stamp, frame))) {
        printError(std::string("F12: cannot write '") + name + "': " + reason);
        return;
    }
    printNotice(std::string("wrote ") + name);
    view->lastFile = name;
}

// What H shows until it is pressed, the file F12 wrote last and the recording.
std::string titleOf(void* context) {
    const LiveView* view = static_cast<const LiveView*>(context);
    std::string title = "sponge-render";
    if (!view->overlayAsked) title += std::string("  (") + OVERLAY_HINT + ")";
    if (!view->lastFile.empty()) title += "  wrote " + view->lastFile;
    if (!view->recordPath.empty()) title += "  recording to " + view->recordPath;
    return title;
}

bool overlayOf(void* context, std::vector<std::string>* lines) {
    const LiveView* view = static_cast<const LiveView*>(context);
    if (!view->overlayShown) return false;
    OverlayFacts facts = animationFacts(view->animation);
    facts.raw = view->drawnRaw;
    facts.framesPerSecond = view->framesPerSecond;
    facts.pace = view->plan->pace;
    facts.keys = LIVE_VIEW_KEYS;
    facts.lastFile = view->lastFile;
    facts.recording = view->recordPath;
    *lines = overlayLines(facts);
    return true;
}

// --from: the frames before it are not shown, so the buffer before it comes from an exact
// start; their poses still go to the recording.
int startAtFrom(void* context, PixelBuffer pixels, int width, int height) {
    LiveView* view = static_cast<LiveView*>(context);
    const int from = view->plan->options.from;
    if (from == 1) return 1;
    std::string error;
    Animation poses = view->animation;
    for (int frame = 1; frame < from && !view->record->empty(); ++frame) {
        if (!view->record->add(nextFrame(&poses, FrameInput{}), &error)) {
            printError(error);
            view->recordFailed = true;
            return 0;
        }
    }
    ExactStartOptions exact;
    exact.drawn = [](void*, int) { return !interruptRequested(); };
    ExactStart start;
    if (!startExactly(view->animation, view->setup, pixels, width, height, from, exact, &start)) {
        if (interruptRequested()) return 0;
        printNotice("not enough memory to start at frame " + std::to_string(from) + " exactly; every frame from 1 "
                    "is drawn");
        return 1;
    }
    if (start.first > 1) view->stamp.start = exactStartText(start);
    startAt(&view->animation, from);
    return from;
}

void composeEyesShown(void* context, const uint32_t* pixels, uint32_t* frame, int width, int height) {
    composeEyes(static_cast<const LiveView*>(context)->plan->options.camera, pixels, frame, width, height);
}

void fullscreenRefused(void*, const char* why) { printNotice(std::string("F11: ") + why); }

// The display went away: the program is about to end, and what was recorded is kept.
void keepTheRecording(void* context, const char* what) {
    LiveView* view = static_cast<LiveView*>(context);
    std::string error;
    if (!view->record->finish(&error)) {
        printError(std::string(what) + "; " + error);
    } else if (!view->recordPath.empty()) {
        printError(std::string(what) + "; the recording so far is in " + quoted(view->recordPath));
    } else {
        printError(what);
    }
}

}  // namespace

int runLiveView(const RenderPlan& plan) {
    const RenderOptions& options = plan.options;
    // Before the video is opened: SDL then leaves the stopping signals to us, and a Ctrl-C
    // ends the view in order with the status that says so.
    installInterruptHandlers();
    FrameWorkspace workspace;
    FlightRecord record;
    LiveView view;
    view.plan = &plan;
    view.animation = animationOf(plan);
    view.setup = RenderSetup{options.filter, options.path, &workspace};
    view.record = &record;
    view.recordPath = options.recordPath;
    view.platform.clockMs = hostClockMs;
    view.platform.reportLine = options.quiet ? nullptr : printReportLine;
    view.stamp = frameStamp(plan);
    std::string error;
    if (options.explore) {
        view.bookmarks = loadBookmarks(&error);
        if (!error.empty()) printError(error);
        error.clear();
    }
    if (!options.recordPath.empty() && !record.open(options.recordPath, &error)) {
        printError(error);
        return 1;
    }

    // The title says what the overlay holds until it is asked for, and the files written; the
    // picture is left alone.
    const std::string title = titleOf(&view);
    const FrameWindow window{title.c_str(), options.width, options.height, FrameFit::KeepAspect, WINDOW_SCALE};
    FrameLoopOptions loop;
    loop.pace = plan.pace;
    loop.firstShown = options.from;
    loop.prepare = startAtFrom;
    loop.lastFrame = plan.lastFrame;
    loop.fullscreenKey = true;
    loop.fullscreenRefused = fullscreenRefused;
    loop.displayLost = keepTheRecording;
    loop.keepFrame = keepFrame;
    if (options.camera.stereo == StereoLayout::SideBySide) loop.compose = composeEyesShown;
    loop.overlay = overlayOf;
    loop.gamepads = true;
    loop.mouseLook = mouseLookOf;
    loop.escapeTaken = leaveMouseLook;
    loop.title = titleOf;
    if (runFrameLoop(window, loop, renderNext, &view, &error) != 0) {
        record.abandon();
        printError(error);
        return 1;
    }
    if (view.recordFailed) {
        record.abandon();
        return 1;
    }
    if (!record.finish(&error)) {
        printError(error);
        return 1;
    }
    if (!record.keptText().empty()) printNotice(record.keptText());
    return interruptRequested() ? interruptedStatus() : 0;
}
