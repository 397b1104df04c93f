// The one frame loop of every window: drain the events into an input record, let the
// renderer draw the next frame into the host's buffer, show it. The window programs run it
// back to back; the live view paces it, renders its first frames unseen, stops at a last
// frame and answers F11 and F12.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "host/display_window.h"
#include "host/input.h"
#include "render/types.h"

// What the loop returns when it could not start (the value Windows calls E_FAIL, kept so the
// status reads the same on every platform).
constexpr int32_t DISPLAY_LOOP_FAILED = static_cast<int32_t>(0x80004005u);

// The window and the frames it shows.
struct FrameWindow {
    const char* title;
    int frameWidth;
    int frameHeight;
    // Stretch: the client area is scale times the screen and the frame covers all of it.
    // KeepAspect: the largest whole multiple of the frame size within scale times the screen
    // (or the frame reduced to fit), the frame at its own aspect.
    FrameFit fit;
    float scale;
};

struct FrameLoopOptions {
    int pace = 0;               // frames shown a second; 0: each as soon as it is drawn
    int firstShown = 1;         // frames before it are drawn but not shown
    // Before the first frame, with the buffer: puts the buffer after some frames into it and
    // returns the number of the frame the loop goes on with (1: none); 0 ends the loop. Null:
    // the loop begins at frame 1.
    int (*prepare)(void* context, PixelBuffer pixels, int width, int height) = nullptr;
    int lastFrame = INT_MAX;    // the loop ends after this frame
    bool fullscreenKey = false;  // F11 toggles between the window and the whole screen
    // Told, once, why F11 cannot make the window cover the screen here. Null: nobody is told.
    void (*fullscreenRefused)(void* context, const char* why) = nullptr;
    // Runs when the display goes away, before the program ends with DISPLAY_LOST, so that
    // what it holds can be kept. Null: the platform ends it as it does.
    void (*displayLost)(void* context, const char* what) = nullptr;
    // F12 hands this the frame on screen, as rendered, with its number (0 when no frame has
    // been shown yet). Null: F12 does nothing.
    void (*keepFrame)(void* context, const uint32_t* pixels, int width, int height, int frame) = nullptr;
    // Makes the frame shown from the buffer (a stereo frame's eyes side by side) into frame.
    // Null: the buffer is shown as it is.
    void (*compose)(void* context, const uint32_t* pixels, uint32_t* frame, int width, int height) = nullptr;
    // The overlay's lines over the next frame shown, or false for none. Drawn over the picture
    // on screen only: the buffer, F12 and every file never hold it. Null: no overlay.
    bool (*overlay)(void* context, std::vector<std::string>* lines) = nullptr;
    // Whether the mouse looks around now (the pointer held in the window, its motion reported
    // whatever the buttons), asked after each frame drawn. Null: never.
    bool (*mouseLook)(void* context) = nullptr;
    // Escape pressed: true when the context took it (to leave mouse look, say), and the loop
    // goes on. Null: Escape ends the loop.
    bool (*escapeTaken)(void* context) = nullptr;
    // Game controllers are read into each frame's input.
    bool gamepads = false;
    // The window's title as it should be now, asked before each frame shown. Null: the title
    // stays the FrameWindow's.
    std::string (*title)(void* context) = nullptr;
};

// Draws frame number frame (the first is 1) into pixels; input is what the user did since the
// last frame. False ends the loop after this frame.
using FrameStep = bool (*)(void* context, const HostInput& input, int frame, PixelBuffer pixels, int width,
                           int height);

// Opens the window and a zero-filled buffer of the frame size, which keeps its contents from
// frame to frame, and runs frames until the last one, a step that says stop, a quit or close
// request, or Escape (the frame in progress is still drawn and shown). Returns 0 with
// everything released, or DISPLAY_LOOP_FAILED with *error (one line, SDL's words) when the
// display, the window or the buffer could not be had.
int32_t runFrameLoop(const FrameWindow& window, const FrameLoopOptions& options, FrameStep step, void* context,
                     std::string* error);
