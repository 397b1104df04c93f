// A window that shows a frame buffer, enlarged or reduced by the nearest pixel, with the
// user's input as data and a millisecond clock. This file's .cpp is the only code that knows
// SDL; nothing of SDL crosses this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/input.h"
#include "host/overlay_image.h"
#include "host/window_geometry.h"

struct DisplayWindow;

struct DisplayWindowCloser {
    void operator()(DisplayWindow* window) const;
};
using DisplayWindowPtr = std::unique_ptr<DisplayWindow, DisplayWindowCloser>;

// How the frame covers the window.
enum class FrameFit {
    Stretch,     // the whole frame onto the whole client area, whatever their aspects
    KeepAspect,  // as large as fits at the frame's own aspect, centred, black bars beside it
};

// Opens SDL's video with the first driver that shows something (or the one SDL_VIDEODRIVER
// names) and reads the screen size. False with *error, one line in SDL's words.
bool openVideo(int* screenWidth, int* screenHeight, std::string* error);

// After openVideo: a window titled title whose client area is geometry's size at geometry's
// place, neither resizable nor maximisable, showing frames of srcWidth x srcHeight. Null with
// *error when it cannot be had. Closing it closes the video too.
//
// Frames reach the screen through the window's own surface where the platform has one in
// 32-bit XRGB without a GPU in between (X11, shared memory), the enlargement done here; else
// through an SDL texture, which the GPU or SDL's renderer stretches. SPONGE_PRESENT=texture
// in the environment asks for the texture path.
DisplayWindowPtr openDisplayWindow(const char* title, const WindowGeometry& geometry, int srcWidth, int srcHeight,
                                   FrameFit fit, std::string* error);

// Game controllers from now on: those attached and those plugged in later are opened, and
// each drain reads the first of them. False when the platform has none to offer (the drain
// then reads none).
bool openGamepads();

// Takes the events that are waiting, without waiting for any, and says what they were.
// A quit request ends the drain at once: the events behind it stay queued.
HostInput drainInput();

// The whole frame onto the client area as the window's FrameFit says, each screen pixel the
// frame pixel under its centre; then the overlay, if any, over its top-left corner.
void presentFrame(DisplayWindow* window, const uint32_t* pixels, const OverlayImage* overlay = nullptr);

// Mouse look on: the pointer hidden and held in the window, every motion reported (as
// mouseDx, mouseDy) however far it goes; off: the pointer as before. False when the platform
// cannot.
bool setMouseLook(DisplayWindow* window, bool on);

// The window's title from now on.
void setWindowTitle(DisplayWindow* window, const char* title);

// Between the window as it was opened and the whole screen (the frame at its aspect, black
// bars beside it); the window comes back at its old size and place. False with *why when it
// cannot be done here (an X display without a window manager, which alone can make a window
// cover the screen): the window is left as it is.
bool toggleFullscreen(DisplayWindow* window, std::string* why);

// What happens when the display goes away (its connection lost, or a request of the window's
// refused for good): lost(context, what) runs, and the program then ends with status
// DISPLAY_LOST. Without it, the platform's own end (status 1). For X11; elsewhere nothing is
// known to end a program this way.
constexpr int DISPLAY_LOST = 3;
void onDisplayLost(DisplayWindow* window, void (*lost)(void* context, const char* what), void* context);

// Is Space down at the moment of the call, as the keyboard state of the latest drain has
// it? It takes a PlatformAnswers context, which it does not use.
bool hostSpaceHeld(void* unused = nullptr);

// Milliseconds since the video was opened, 1 ms resolution, wrapping at 2^32. It takes a
// PlatformAnswers context, which it does not use, so that a host can hand it over as it is.
uint32_t hostClockMs(void* unused = nullptr);
