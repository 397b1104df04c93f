// The browser's host of the renderer: the page (sponge.js) drives an animation through these
// functions, a frame at a time, and shows it on a canvas. The camera follows the fixed path, a
// flight file, or free flight steered from the page; every frame's pose is kept, so that the
// page can save the flight it showed. What the page and the native programs share (the flight
// keys, the size limits, the fit and the pace of the picture) it asks of this module.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "filters/trail_filters.h"
#include "flight/flight_file.h"
#include "flight/flight_keys.h"
#include "flight/gamepad.h"
#include "flight/keyframes.h"
#include "host/nearest_scale.h"
#include "host/overlay_text.h"
#include "host/pace_schedule.h"
#include "host/window_geometry.h"
#include "render/animation.h"
#include "render/camera.h"
#include "render/exact_start.h"
#include "render/frame_host.h"
#include "render/frame_limits.h"
#include "render/frame_rate.h"
#include "render/frame_step.h"
#include "render/pixel_storage.h"
#include "render/render_path.h"

namespace {

// Poses kept for "Save flight": about four and a half hours at 60 frames a second.
constexpr size_t MOST_RECORDED = 1 << 20;

// A frame is drawn in bands of about this many pixels, so that the page can answer between
// them however long a whole frame takes (a 4K frame on one thread, the plain path).
constexpr int BAND_PIXELS = 1 << 17;

// requestAnimationFrame's times fall around the schedule, not on it: a frame due within this
// many microseconds is shown now rather than an animation frame later.
constexpr int64_t PACE_EARLY = 1000;

// One animation on one canvas.
struct WebSession {
    int width;
    int height;
    PixelStorage pixels;
    std::vector<uint32_t> rgba;   // the frame as a canvas takes it: bytes R, G, B, 255
    NearestScale scale;           // onto the canvas on screen
    std::vector<uint32_t> shown;  // the frame enlarged by it
    Animation animation;
    Flight flight;  // what the animation flies once one is loaded
    FrameWorkspace workspace;
    RenderSetup setup;
    PlatformAnswers platform;  // the clock and the frame-rate line
    PaceSchedule pace;
    FrameRequest inHand;  // the frame being drawn, its rows nextRow on still to come
    int nextRow = -1;     // -1: no frame in hand
    std::unique_ptr<ExactStartSteps> seek;  // the warm-up of a start at a frame, while it runs
    int seekTarget = 0;
    PixelStorage composed;  // a side-by-side frame's eyes composed, as shown; else null
    std::vector<FrameRequest> recorded;  // frame i + 1's
    std::string text;                  // what spongeFlightText and spongeLoadFlight hand back
    // What the next frame takes besides the page's input: a jump to a bookmark or a link's
    // pose, drawn raw for a link.
    FrameInput next;
    std::vector<FlightKey> keyframes;  // K's
    FrameRequest shownLast = {};         // the frame finished last, on the canvas (frame 0: none)
};

// The pose of a flight file's line ("frame p0 p1 p2 a1 a2 single"); false when it is none.
bool poseOfLine(const char* line, CameraPose* pose) {
    FlightReader reader;
    std::string error;
    if (!readFlightLine(&reader, line, &error) || reader.flight.keys.size() != 1) return false;
    *pose = reader.flight.keys[0].pose;
    return true;
}

// Poses of the frames before first, as the animation has them, kept for Save flight: frames
// the page starts after are part of the flight all the same.
void recordFramesBefore(WebSession* s, int first) {
    Animation poses = s->animation;
    for (int frame = 1; frame < first && s->recorded.size() < MOST_RECORDED; ++frame) {
        s->recorded.push_back(nextFrame(&poses, FrameInput{}));
    }
}

uint32_t pageClockMs(void*) { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

EM_JS(void, showReportLine, (const char* text), {
    if (Module.onReportLine) Module.onReportLine(UTF8ToString(text));
});

void reportLine(void*, const char* text) { showReportLine(text); }

// 0x00RRGGBB to the bytes R, G, B, 255 of a little-endian word.
void toRgba(const uint32_t* px, size_t n, uint32_t* out) {
    for (size_t i = 0; i < n; ++i) {
        out[i] = 0xFF000000u | (px[i] & 0x0000FF00u) | (px[i] >> 16 & 0xFFu) | (px[i] & 0xFFu) << 16;
    }
}

// The camera from names (camera.h's); false with the reason in *error.
bool cameraNamed(const char* projection, double fov, const char* stereo, double eyeDistance, Camera* camera,
                 std::string* error) {
    const Projection* p = projectionNamed(projection);
    const StereoLayout* l = stereoNamed(stereo);
    if (!p || !l) {
        *error = "expected " + (!p ? projectionNames(", ") : stereoNames(", "));
        return false;
    }
    *camera = Camera{*p, static_cast<float>(fov), *l, static_cast<float>(eyeDistance)};
    return true;
}

std::string cameraText_;  // what spongeCameraError hands back

}  // namespace

extern "C" {

// The trail filters by name, separated by blanks, "none" last: what spongeStart takes.
EMSCRIPTEN_KEEPALIVE const char* spongeTrailFilters() {
    static const std::string names = [] {
        std::string text;
        for (size_t i = 0; i < TRAIL_FILTER_COUNT; ++i) text += std::string(TRAIL_FILTERS[i].name) + " ";
        return text + NO_TRAIL_FILTER;
    }();
    return names.c_str();
}

// The largest side and the largest area of the page's frames.
EMSCRIPTEN_KEEPALIVE int spongeLargestSide() { return PAGE_LARGEST_SIDE; }
EMSCRIPTEN_KEEPALIVE int spongeLargestArea() { return PAGE_LARGEST_AREA; }

// The free-flight controls by name, separated by blanks, in the order of their bits in
// spongeFrame's controls.
EMSCRIPTEN_KEEPALIVE const char* spongeFlightControls() {
    static const std::string names = [] {
        std::string text;
        for (int c = 0; c < FLIGHT_CONTROL_COUNT; ++c) {
            text += std::string(c ? " " : "") + flightControlName(static_cast<FlightControl>(c));
        }
        return text;
    }();
    return names.c_str();
}

// The keys that fly, one per line: the key's KeyboardEvent.code, the control's name, and
// "press" for a control that acts once per press or "held" for one that acts while held.
EMSCRIPTEN_KEEPALIVE const char* spongeFlightKeys() {
    static const std::string lines = [] {
        std::string text;
        for (size_t i = 0; i < FLIGHT_KEY_COUNT; ++i) {
            const FlightKeyBinding& k = FLIGHT_KEYS[i];
            text += std::string(k.code) + " " + flightControlName(k.control) + (actsOnPress(k.control) ? " press\n" : " held\n");
        }
        return text;
    }();
    return lines.c_str();
}

// The largest size of a frameWidth x frameHeight frame's aspect within an area of
// areaWidth x areaHeight, as the window host fits it: the width and the height.
EMSCRIPTEN_KEEPALIVE const int* spongeFit(int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
    static int size[2];
    const FrameSize fit = fitAspect(frameWidth, frameHeight, areaWidth, areaHeight);
    size[0] = fit.width;
    size[1] = fit.height;
    return size;
}

// A new animation from its first frame: width x height, the trail filter called filter (one
// of spongeTrailFilters); plain non-zero for the plain path; frames rawFirst to rawLast drawn
// raw; threads rendering, the caller's included. Null when the filter is unknown or the
// memory cannot be had.
EMSCRIPTEN_KEEPALIVE WebSession* spongeStart(int width, int height, const char* filter, int plain, int rawFirst,
                                             int rawLast, int threads) {
    const TrailFilterVariants* trailFilter = nullptr;
    if (!findTrailFilter(filter, &trailFilter)) return nullptr;
    WebSession* s = new WebSession;
    s->width = width;
    s->height = height;
    s->pixels = allocatePixels(width, height);
    if (!s->pixels) {
        delete s;
        return nullptr;
    }
    s->rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    s->animation = fixedPathAnimation(rawFirst, rawLast);
    s->animation.aspect = static_cast<float>(width) / static_cast<float>(height);
    s->workspace.threads = threads;
    s->setup = RenderSetup{trailFilter, plain ? RenderPath::Plain : RenderPath::Fast, &s->workspace};
    s->platform.clockMs = pageClockMs;
    s->platform.reportLine = reportLine;
    resetFrameRateReport();
    return s;
}

// The cameras and stereo layouts by name, separated by a space.
EMSCRIPTEN_KEEPALIVE const char* spongeCameras() {
    static const std::string names = projectionNames(" ");
    return names.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* spongeStereoLayouts() {
    static const std::string names = stereoNames(" ");
    return names.c_str();
}

// Why a frame of width x height cannot be drawn with the camera, or "".
EMSCRIPTEN_KEEPALIVE const char* spongeCameraError(const char* projection, double fov, const char* stereo,
                                                   double eyeDistance, int width, int height) {
    Camera camera;
    cameraText_.clear();
    if (!cameraNamed(projection, fov, stereo, eyeDistance, &camera, &cameraText_)) return cameraText_.c_str();
    const char* error = cameraSizeError(camera, width, height);
    cameraText_ = error ? error : "";
    return cameraText_.c_str();
}

// The camera of every frame of the session (call it before the first); false when
// spongeCameraError refuses it, or the memory to compose its frames cannot be had.
EMSCRIPTEN_KEEPALIVE int spongeSetCamera(WebSession* s, const char* projection, double fov, const char* stereo,
                                         double eyeDistance) {
    Camera camera;
    std::string error;
    if (!cameraNamed(projection, fov, stereo, eyeDistance, &camera, &error)) return 0;
    if (cameraSizeError(camera, s->width, s->height)) return 0;
    s->animation.camera = camera;
    s->animation.aspect = eyeAspect(camera, s->width, s->height);
    s->composed.reset();
    if (camera.stereo == StereoLayout::SideBySide) {
        s->composed = allocatePixels(s->width, s->height);
        if (!s->composed) return 0;
    }
    return 1;
}

// The trail filter from the next frame on; false when there is none of that name.
EMSCRIPTEN_KEEPALIVE int spongeSetFilter(WebSession* s, const char* filter) {
    return findTrailFilter(filter, &s->setup.trailFilter) ? 1 : 0;
}

// Reads text, the flight file called name, for the camera to follow from the first frame of
// this session on (call it before the first frame). Returns "" or the reason it was refused,
// one line naming the file and the line.
EMSCRIPTEN_KEEPALIVE const char* spongeLoadFlight(WebSession* s, const char* text, const char* name) {
    s->text.clear();
    if (parseFlight(text, name, &s->flight, &s->text)) s->animation.flight = &s->flight;
    return s->text.c_str();
}

// The last frame of the loaded flight, 0 without one.
EMSCRIPTEN_KEEPALIVE int spongeFlightEnd(WebSession* s) {
    return s->animation.flight ? flightLastFrame(s->flight) : 0;
}

// Free flight on (from the pose of the frame on the canvas) or off (the fixed path again, at
// the current clock).
EMSCRIPTEN_KEEPALIVE void spongeFly(WebSession* s, int on) {
    if (!on) {
        stopFlying(&s->animation);
    } else if (s->animation.flyFrom == 0) {
        flyFrom(&s->animation, s->animation.frame + 1);
    }
}

// A standard gamepad's sticks (-1 to 1, right and down positive) and triggers (0 to 1) as free
// flight's controls, dragX and dragY: what spongeFrameBegin adds to the keyboard's.
EMSCRIPTEN_KEEPALIVE const int* spongeGamepad(double leftX, double leftY, double rightX, double rightY,
                                              double leftTrigger, double rightTrigger) {
    static int out[3];
    GamepadState pad;
    pad.leftX = static_cast<float>(leftX);
    pad.leftY = static_cast<float>(leftY);
    pad.rightX = static_cast<float>(rightX);
    pad.rightY = static_cast<float>(rightY);
    pad.leftTrigger = static_cast<float>(leftTrigger);
    pad.rightTrigger = static_cast<float>(rightTrigger);
    FlightInput input;
    addGamepad(pad, &input);
    out[0] = static_cast<int>(input.controls);
    out[1] = input.dragX;
    out[2] = input.dragY;
    return out;
}

// Begins the next frame; spaceHeld: the key is down. controls, dragX, dragY and wheel are
// the frame's FlightInput. Returns its number; spongeFrameContinue draws it.
EMSCRIPTEN_KEEPALIVE int spongeFrameBegin(WebSession* s, int spaceHeld, int controls, int dragX, int dragY,
                                          int wheel) {
    FrameInput input = s->next;
    input.spaceHeld = input.spaceHeld || spaceHeld != 0;
    input.flight = {static_cast<uint32_t>(controls), dragX, dragY, wheel};
    s->next = FrameInput{};
    s->inHand = nextFrame(&s->animation, input);
    s->nextRow = 0;
    return s->inHand.frame;
}

// Draws bands of the frame in hand for about budgetMs, one band at least; 1 once it is done
// (filtered, counted, recorded), 0 while rows remain.
EMSCRIPTEN_KEEPALIVE int spongeFrameContinue(WebSession* s, double budgetMs) {
    if (s->nextRow < 0) return 1;
    const double start = emscripten_get_now();
    // The buffer's rows: a side-by-side frame's eyes one after the other.
    const int rows = bufferRows(s->inHand.camera, s->width, s->height);
    const int band = std::max(1, BAND_PIXELS / eyeLayout(s->inHand.camera, s->width, s->height).width);
    while (s->nextRow < rows) {
        const int end = std::min(rows, s->nextRow + band);
        drawFrameRows(s->inHand, s->setup, s->pixels.get(), s->width, s->height, s->nextRow, end);
        s->nextRow = end;
        if (emscripten_get_now() - start >= budgetMs) break;
    }
    if (s->nextRow < rows) return 0;
    finishFrame(s->inHand, s->setup, s->pixels.get(), s->width, s->height);
    reportFrameRate(s->platform);
    if (s->recorded.size() < MOST_RECORDED) s->recorded.push_back(s->inHand);
    s->shownLast = s->inHand;
    s->nextRow = -1;
    return 1;
}

// The next frame, whole: spongeFrameBegin and spongeFrameContinue without a budget.
EMSCRIPTEN_KEEPALIVE int spongeFrame(WebSession* s, int spaceHeld, int controls, int dragX, int dragY, int wheel) {
    const int frame = spongeFrameBegin(s, spaceHeld, controls, dragX, dragY, wheel);
    spongeFrameContinue(s, INFINITY);
    return frame;
}

// Begins to start the animation exactly at frame target (from=N): the frames before it are
// not drawn but bracketed (render/exact_start.h), their poses kept for Save flight. Call
// spongeSeekContinue until it says done. 0 when the memory for the warm-up cannot be had.
EMSCRIPTEN_KEEPALIVE int spongeSeekBegin(WebSession* s, int target) {
    recordFramesBefore(s, target);
    s->seek = std::make_unique<ExactStartSteps>();
    s->seekTarget = target;
    if (!beginExactStart(s->seek.get(), s->animation, s->setup, s->pixels.get(), s->width, s->height, target,
                         ExactStartOptions{})) {
        s->seek.reset();
        return 0;
    }
    return 1;
}

// Draws the warm-up for about budgetMs, a frame at least; 1 once the buffer is the one before
// the target frame, which spongeFrameBegin begins next.
EMSCRIPTEN_KEEPALIVE int spongeSeekContinue(WebSession* s, double budgetMs) {
    if (!s->seek) return 1;
    const double start = emscripten_get_now();
    while (!stepExactStart(s->seek.get())) {
        if (emscripten_get_now() - start >= budgetMs) return 0;
    }
    startAt(&s->animation, s->seekTarget);
    s->seek.reset();
    return 1;
}

// A link's view (frame=N&pose=...): free flight from frame N, whose pose is line's and which is
// drawn raw, so that it is the same frame whatever came before it. False when line holds no
// pose.
EMSCRIPTEN_KEEPALIVE int spongeOpenAt(WebSession* s, int frame, const char* line) {
    CameraPose pose;
    if (!poseOfLine(line, &pose)) return 0;
    recordFramesBefore(s, frame);
    startAt(&s->animation, frame);
    flyFrom(&s->animation, frame);
    s->next.jump = s->next.spaceHeld = true;
    s->next.jumpPose = pose;
    return 1;
}

// In free flight, the camera goes to line's pose (a bookmark) in the next frame. False when
// line holds no pose.
EMSCRIPTEN_KEEPALIVE int spongeJump(WebSession* s, const char* line) {
    CameraPose pose;
    if (!poseOfLine(line, &pose)) return 0;
    s->next.jump = true;
    s->next.jumpPose = pose;
    return 1;
}

// The frame on the canvas and its pose as a line of a flight file, without its newline: what
// a bookmark and a link keep. "" before the first frame.
EMSCRIPTEN_KEEPALIVE const char* spongePoseLine(WebSession* s) {
    s->text.clear();
    if (s->shownLast.frame > 0) {
        s->text = flightLine(s->shownLast.frame, s->shownLast.pose, false);
        s->text.pop_back();
    }
    return s->text.c_str();
}

// K: the frame on the canvas and its pose become a keyframe (once per frame). Returns how many
// there are.
EMSCRIPTEN_KEEPALIVE int spongeKeyframe(WebSession* s) {
    const FrameRequest& shown = s->shownLast;
    if (shown.frame > 0) appendKey(&s->keyframes, FlightKey{shown.frame, shown.pose, false});
    return static_cast<int>(s->keyframes.size());
}

// The keyframes as a flight file, a tour that --flight and Open flight play; "" without any.
EMSCRIPTEN_KEEPALIVE const char* spongeKeyframesText(WebSession* s) {
    s->text = s->keyframes.empty() ? "" : flightText(s->keyframes);
    return s->text.c_str();
}

// Frames shown framesPerSecond a second from now on, on a schedule of their own; 0: as fast as
// they render.
EMSCRIPTEN_KEEPALIVE void spongeSetPace(WebSession* s, int framesPerSecond) { s->pace = paceSchedule(framesPerSecond); }

// Is the next frame due at now (microseconds of the page's clock)? If so, the schedule moves
// on to the one after it.
EMSCRIPTEN_KEEPALIVE int spongeFrameDue(WebSession* s, double now) {
    return frameDue(&s->pace, static_cast<int64_t>(now), PACE_EARLY) ? 1 : 0;
}

// The flight shown so far, frame 1 to the current one, as a flight file; "" when it was longer
// than the page keeps.
EMSCRIPTEN_KEEPALIVE const char* spongeFlightText(WebSession* s) {
    s->text.clear();
    if (s->recorded.size() >= MOST_RECORDED) return s->text.c_str();
    s->text = flightHeader();
    for (const FrameRequest& r : s->recorded) s->text += flightLine(r.frame, r.pose, r.blendEnabled == 0);
    return s->text.c_str();
}

// The current frame as shown: a side-by-side frame's eyes composed.
const uint32_t* shownPixels(WebSession* s) {
    if (!s->composed) return s->pixels.get();
    composeEyes(s->animation.camera, s->pixels.get(), s->composed.get(), s->width, s->height);
    return s->composed.get();
}

// The current frame as RGBA bytes at its render size, for Save PNG.
EMSCRIPTEN_KEEPALIVE const uint8_t* spongeRgba(WebSession* s) {
    toRgba(shownPixels(s), s->rgba.size(), s->rgba.data());
    return reinterpret_cast<const uint8_t*>(s->rgba.data());
}

// The current frame's words (0x00RRGGBB) at its render size, for a presenter that enlarges
// it itself.
EMSCRIPTEN_KEEPALIVE const uint32_t* spongeShownWords(WebSession* s) { return shownPixels(s); }

// The current frame enlarged (or reduced) to width x height as RGBA bytes, each pixel the
// frame pixel under its centre: the window host's own rule, not the browser's. Null when the
// memory cannot be had.
EMSCRIPTEN_KEEPALIVE const uint8_t* spongeShow(WebSession* s, int width, int height) {
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (s->shown.size() != size) {
        std::vector<uint32_t>().swap(s->shown);  // the old one goes first: the heap is not endless
        try {
            s->shown.resize(size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    if (s->scale.areaWidth != width || s->scale.areaHeight != height) s->scale = nearestScale(s->width, s->height, width, height);
    // Enlarged first, then turned into RGBA where it lands: one conversion, of the pixels shown.
    scaleFrame(s->scale, shownPixels(s), s->shown.data(), width);
    toRgba(s->shown.data(), size, s->shown.data());
    return reinterpret_cast<const uint8_t*>(s->shown.data());
}

// The overlay's lines over the frame on the canvas, separated by newlines: what the live view's
// says, with the page's rate of frames shown a second, its pace (60, or 0 as fast as it
// renders) and the file it saved last ("" for none).
EMSCRIPTEN_KEEPALIVE const char* spongeOverlay(WebSession* s, double framesPerSecond, int pace, const char* lastFile) {
    OverlayFacts facts = animationFacts(s->animation);
    facts.raw = !s->recorded.empty() && s->recorded.back().blendEnabled == 0;
    facts.framesPerSecond = framesPerSecond;
    facts.pace = pace;
    facts.keys = "H hides this, Space held draws raw\nF fullscreen, P saves the frame, Esc stops";
    facts.lastFile = lastFile;
    s->text.clear();
    for (const std::string& line : overlayLines(facts)) s->text += line + "\n";
    return s->text.c_str();
}

// What draws the frames: "plain", or the SIMD target, e.g. "WASM".
EMSCRIPTEN_KEEPALIVE const char* spongePathName(WebSession* s) { return renderPathName(s->setup.path); }

EMSCRIPTEN_KEEPALIVE void spongeStop(WebSession* s) { delete s; }

}  // extern "C"
