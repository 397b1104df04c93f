/*
 * Opens the video and a window sized by the frame's fit, then allocates the render buffer and,
 * when compose is set, a second buffer that is shown in its place. Each pass drains input, handles
 * Escape, F11 and F12, lets step draw into the buffer, updates mouse look and, from firstShown on,
 * composes, retitles, builds the overlay, waits for the pace and presents. It returns 0 when the
 * loop ends, or DISPLAY_LOOP_FAILED with *error set when video, window or buffer cannot be had.
 */
#include "host/frame_loop.h"

#include "host/pacer.h"
#include "host/window_geometry.h"
#include "render/pixel_storage.h"

int32_t runFrameLoop(const FrameWindow& window, const FrameLoopOptions& options, FrameStep step, void* context,
                     std::string* error) {
    int screenWidth = 0, screenHeight = 0;
    if (!openVideo(&screenWidth, &screenHeight, error)) return DISPLAY_LOOP_FAILED;
    const WindowGeometry geometry =
        window.fit == FrameFit::Stretch
            ? windowGeometry(screenWidth, screenHeight, window.scale)
            : frameWindowGeometry(screenWidth, screenHeight, window.scale, window.frameWidth, window.frameHeight);
    const DisplayWindowPtr display =
        openDisplayWindow(window.title, geometry, window.frameWidth, window.frameHeight, window.fit, error);
    if (!display) return DISPLAY_LOOP_FAILED;
    const PixelStorage pixels = allocatePixels(window.frameWidth, window.frameHeight);
    if (!pixels) {
        *error = "cannot create the frame buffer: out of memory for a " + std::to_string(window.frameWidth) + "x" +
                 std::to_string(window.frameHeight) + " buffer";
        return DISPLAY_LOOP_FAILED;
    }

    const PixelStorage composed =
        options.compose ? allocatePixels(window.frameWidth, window.frameHeight) : PixelStorage{};
    if (options.compose && !composed) {
        *error = "cannot compose the frame shown: out of memory for a second " + std::to_string(window.frameWidth) +
                 "x" + std::to_string(window.frameHeight) + " buffer";
        return DISPLAY_LOOP_FAILED;
    }
    // The composed buffer, when there is one, is what reaches the screen, so F12 is handed it
    // rather than the render buffer.
    const uint32_t* const onScreen = composed ? composed.get() : pixels.get();

    // The overlay's font pixels: doubled on a screen of 1000 lines or more.
    const int overlayScale = screenHeight >= 1000 ? 2 : 1;
    std::string title = window.title;

    if (options.displayLost) onDisplayLost(display.get(), options.displayLost, context);
    if (options.gamepads) openGamepads();  // without them the keyboard and mouse still fly
    PaceSchedule pace = paceSchedule(options.pace);
    bool fullscreenRefused = false;
    int shown = 0;  // the number of the frame on screen
    bool mouseLook = false;
    bool escapeKept = false;  // an Escape taken by the context is still held: it ends nothing
    // A prepare that returns 0 (or less) skips the loop entirely and the call returns 0; one that
    // returns 50 starts the first pass at frame 50.
    const int first = options.prepare ? options.prepare(context, pixels.get(), window.frameWidth, window.frameHeight) : 1;
    for (int frame = first; frame > 0; ++frame) {
        const HostInput input = drainInput();
        // Once the context takes an Escape press, Escape stays harmless while it is held: only a
        // quit request or the close button ends the loop. Releasing it clears the flag.
        if (keyPressed(input, KEY_ESCAPE) && options.escapeTaken && options.escapeTaken(context)) escapeKept = true;
        if (!keyHeld(input, KEY_ESCAPE) && !keyPressed(input, KEY_ESCAPE)) escapeKept = false;
        bool running = escapeKept ? !input.closed : !input.quit && !keyHeld(input, KEY_ESCAPE);
        std::string why;
        // F11 is tried on every press, but the refusal is reported only the first time.
        if (options.fullscreenKey && keyPressed(input, KEY_F11) && !toggleFullscreen(display.get(), &why) &&
            !fullscreenRefused) {
            fullscreenRefused = true;
            if (options.fullscreenRefused) options.fullscreenRefused(context, why.c_str());
        }
        // Before the next frame overwrites the buffer, which still holds the one on screen.
        if (options.keepFrame && keyPressed(input, KEY_F12)) {
            options.keepFrame(context, onScreen, window.frameWidth, window.frameHeight, shown);
        }
        // A false step does not break here: the frame just drawn is still shown before the check
        // at the end of the pass.
        if (!step(context, input, frame, pixels.get(), window.frameWidth, window.frameHeight)) running = false;
        const bool looking = options.mouseLook && options.mouseLook(context);
        // The stored state changes only when the platform accepts it, so a refused change is asked
        // for again on the next frame.
        if (looking != mouseLook && setMouseLook(display.get(), looking)) mouseLook = looking;
        if (frame >= options.firstShown) {
            if (composed) options.compose(context, pixels.get(), composed.get(), window.frameWidth, window.frameHeight);
            if (options.title) {
                const std::string wanted = options.title(context);
                if (wanted != title) setWindowTitle(display.get(), wanted.c_str());
                title = wanted;
            }
            std::vector<std::string> lines;
            const bool overlaid = options.overlay && options.overlay(context, &lines);
            const OverlayImage overlay = overlaid ? overlayImage(lines, overlayScale) : OverlayImage{};
            waitForNextFrame(&pace);
            presentFrame(display.get(), onScreen, overlaid ? &overlay : nullptr);
            // Frames before firstShown leave this at 0, which keepFrame reads as nothing shown
            // yet.
            shown = frame;
        }
        if (!running || frame == options.lastFrame) break;
    }
    return 0;
}
