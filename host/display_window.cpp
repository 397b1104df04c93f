#include "host/display_window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/nearest_scale.h"
#include "render/worker_team.h"

struct DisplayWindow {
    SDL_Window* window = nullptr;
    FrameFit fit = FrameFit::Stretch;
    // The surface path: the scale into the window's own surface.
    bool surface = false;
    NearestScale scale;
    std::unique_ptr<WorkerTeam> scaleTeam;  // made for the first frame scaled
    // The texture path.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* overlay = nullptr;  // the overlay's picture, blended over the frame
    int overlayWidth = 0;
    int overlayHeight = 0;
    int srcWidth = 0;
    int srcHeight = 0;
};

namespace {

std::string failure(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// Drivers that succeed without showing anything. SDL falls back to them when no real
// display answers, and the program would then run unseen for ever.
bool isInvisibleDriver(const char* name) {
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
           std::strcmp(name, "evdev") == 0;
}

// libwayland finds its compositor through XDG_RUNTIME_DIR unless WAYLAND_DISPLAY is an
// absolute path or a socket was handed over; without either it cannot connect and says so
// on standard error itself, which would put a second line beside ours.
bool waylandCannotConnect() {
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    return SDL_getenv("XDG_RUNTIME_DIR") == nullptr && SDL_getenv("WAYLAND_SOCKET") == nullptr &&
           (display == nullptr || display[0] != '/');
}

std::string displayName() {
    const char* display = SDL_getenv("DISPLAY");
    return display ? std::string("DISPLAY=") + display : std::string("DISPLAY is not set");
}

// SDL's video with the first driver that shows something, in SDL's own order. A driver the
// user named in SDL_VIDEODRIVER is taken as asked, invisible or not.
bool initVideo(std::string* error) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0') {  // SDL itself takes an empty name as none
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        *error = failure("cannot open a display");
        return false;
    }
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (isInvisibleDriver(name)) continue;
        reasons += reasons.empty() ? "" : "; ";
        if (std::strcmp(name, "wayland") == 0 && waylandCannotConnect()) {
            reasons += "wayland not tried without XDG_RUNTIME_DIR";
            continue;
        }
        // Overriding, or an empty SDL_VIDEODRIVER would win and let SDL choose on its own.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
        const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (opened) return true;
        reasons += SDL_GetError();
    }
    *error = "cannot open a display (" + displayName() + "): " +
             (reasons.empty() ? std::string("SDL has no driver for a visible window") : reasons);
    return false;
}

bool textureAsked() {
    const char* asked = std::getenv("SPONGE_PRESENT");
    return asked != nullptr && std::strcmp(asked, "texture") == 0;
}

// Whether to ask for the window's own surface: only X11 gives a plain shared-memory image
// here; elsewhere SDL would stand a texture behind it.
bool surfaceWanted() { return !textureAsked() && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0; }

NearestScale scaleInto(const DisplayWindow* w, int areaWidth, int areaHeight) {
    return w->fit == FrameFit::Stretch ? nearestScale(w->srcWidth, w->srcHeight, areaWidth, areaHeight)
                                       : nearestScaleKeepingAspect(w->srcWidth, w->srcHeight, areaWidth, areaHeight);
}

// The window's own surface, when it is one we can write 0x00RRGGBB words into.
bool takeSurface(DisplayWindow* w, int clientWidth, int clientHeight) {
    SDL_Surface* surface = SDL_GetWindowSurface(w->window);
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_XRGB8888) return false;
    w->surface = true;
    w->scale = scaleInto(w, clientWidth, clientHeight);
    return true;
}

bool makeTexture(DisplayWindow* w, std::string* error) {
    // Frames are presented back to back; waiting for the vertical blank would cap the rate
    // the frame-rate line measures. Smoothing would blend neighbouring render pixels.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    w->renderer = SDL_CreateRenderer(w->window, -1, 0);
    if (!w->renderer) {
        *error = failure("cannot create a renderer for the window");
        return false;
    }
    w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   w->srcWidth, w->srcHeight);
    if (!w->texture) {
        *error = failure("cannot create the frame texture");
        return false;
    }
    SDL_SetTextureScaleMode(w->texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(w->texture, SDL_BLENDMODE_NONE);
    return true;
}

}  // namespace

void DisplayWindowCloser::operator()(DisplayWindow* w) const {
    if (w->overlay) SDL_DestroyTexture(w->overlay);
    if (w->texture) SDL_DestroyTexture(w->texture);
    if (w->renderer) SDL_DestroyRenderer(w->renderer);
    if (w->window) SDL_DestroyWindow(w->window);
    SDL_Quit();  // also lifts the screen-saver block
    delete w;
}

bool openVideo(int* screenWidth, int* screenHeight, std::string* error) {
    SDL_SetMainReady();
    if (!initVideo(error)) return false;
    SDL_DisplayMode screen;
    if (SDL_GetDesktopDisplayMode(0, &screen) != 0) {
        *error = failure("cannot read the screen size");
        SDL_Quit();
        return false;
    }
    *screenWidth = screen.w;
    *screenHeight = screen.h;
    return true;
}

DisplayWindowPtr openDisplayWindow(const char* title, const WindowGeometry& geometry, int srcWidth, int srcHeight,
                                   FrameFit fit, std::string* error) {
    DisplayWindowPtr w(new DisplayWindow);
    w->fit = fit;
    w->srcWidth = srcWidth;
    w->srcHeight = srcHeight;
    // The surface path wants a plain software image, not one SDL backs with a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->window = SDL_CreateWindow(title, geometry.x, geometry.y, geometry.width, geometry.height, SDL_WINDOW_SHOWN);
    if (!w->window) {
        *error = failure("cannot create the window");
        return nullptr;
    }
    const bool asked = surfaceWanted();
    if (!asked || !takeSurface(w.get(), geometry.width, geometry.height)) {
        // A window whose surface was asked for keeps it: the texture goes into a new window.
        if (asked) {
            SDL_DestroyWindow(w->window);
            w->window = SDL_CreateWindow(title, geometry.x, geometry.y, geometry.width, geometry.height,
                                         SDL_WINDOW_SHOWN);
            if (!w->window) {
                *error = failure("cannot create the window");
                return nullptr;
            }
        }
        if (!makeTexture(w.get(), error)) return nullptr;
    }
    // A fly-through is watched, not typed at: the screen must not blank under it.
    SDL_DisableScreenSaver();
    return w;
}

namespace {

// The keys the input record knows, by their place on the keyboard.
HostKey hostKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_ESCAPE: return KEY_ESCAPE;
        case SDL_SCANCODE_SPACE: return KEY_SPACE;
        case SDL_SCANCODE_W: return KEY_W;
        case SDL_SCANCODE_A: return KEY_A;
        case SDL_SCANCODE_S: return KEY_S;
        case SDL_SCANCODE_D: return KEY_D;
        case SDL_SCANCODE_Q: return KEY_Q;
        case SDL_SCANCODE_E: return KEY_E;
        case SDL_SCANCODE_X: return KEY_X;
        case SDL_SCANCODE_UP: return KEY_UP;
        case SDL_SCANCODE_DOWN: return KEY_DOWN;
        case SDL_SCANCODE_LEFT: return KEY_LEFT;
        case SDL_SCANCODE_RIGHT: return KEY_RIGHT;
        case SDL_SCANCODE_LSHIFT: return KEY_SHIFT_LEFT;
        case SDL_SCANCODE_RSHIFT: return KEY_SHIFT_RIGHT;
        case SDL_SCANCODE_BACKSPACE: return KEY_BACKSPACE;
        case SDL_SCANCODE_F11: return KEY_F11;
        case SDL_SCANCODE_F12: return KEY_F12;
        case SDL_SCANCODE_H: return KEY_H;
        case SDL_SCANCODE_K: return KEY_K;
        case SDL_SCANCODE_1: return KEY_1;
        case SDL_SCANCODE_2: return KEY_2;
        case SDL_SCANCODE_3: return KEY_3;
        case SDL_SCANCODE_4: return KEY_4;
        case SDL_SCANCODE_5: return KEY_5;
        case SDL_SCANCODE_6: return KEY_6;
        case SDL_SCANCODE_7: return KEY_7;
        case SDL_SCANCODE_8: return KEY_8;
        case SDL_SCANCODE_9: return KEY_9;
        default: return KEY_COUNT;
    }
}

uint32_t heldKeys() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    uint32_t held = 0;
    for (int code = 0; code < count; ++code) {
        const HostKey key = hostKey(static_cast<SDL_Scancode>(code));
        if (state[code] && key != KEY_COUNT) held |= 1u << key;
    }
    return held;
}

// A stick or trigger from SDL's -32768 to 32767 to -1 to 1.
float axisOf(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    const float value = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    return value < -1.0f ? -1.0f : value;
}

// The first open game controller, as plain data; at rest when there is none.
GamepadState readGamepad() {
    GamepadState state;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (!pad) continue;
        state.leftX = axisOf(pad, SDL_CONTROLLER_AXIS_LEFTX);
        state.leftY = axisOf(pad, SDL_CONTROLLER_AXIS_LEFTY);
        state.rightX = axisOf(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        state.rightY = axisOf(pad, SDL_CONTROLLER_AXIS_RIGHTY);
        state.leftTrigger = axisOf(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        state.rightTrigger = axisOf(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        state.rawButton = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) != 0;
        break;
    }
    return state;
}

}  // namespace

bool openGamepads() { return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

HostInput drainInput() {
    HostInput input;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            input.quit = input.closed = true;
            break;  // what follows the quit stays queued
        }
        switch (event.type) {
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.quit = input.closed = true;
                break;
            case SDL_KEYDOWN: {
                if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) input.quit = true;
                const HostKey key = hostKey(event.key.keysym.scancode);
                if (key != KEY_COUNT && event.key.repeat == 0) {
                    input.pressed |= 1u << key;
                    if (event.key.keysym.mod & KMOD_SHIFT) input.shifted |= 1u << key;
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) input.leftWentDown = true;
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) input.leftWentUp = true;
                break;
            case SDL_MOUSEMOTION:
                input.mouseDx += event.motion.xrel;
                input.mouseDy += event.motion.yrel;
                if (event.motion.state & SDL_BUTTON_LMASK) {
                    input.leftMoved += SDL_abs(event.motion.xrel) + SDL_abs(event.motion.yrel);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                SDL_GameControllerOpen(event.cdevice.which);  // one that cannot be opened is not read
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                SDL_GameControllerClose(SDL_GameControllerFromInstanceID(event.cdevice.which));
                break;
            case SDL_MOUSEWHEEL:
                input.wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                break;
            default: break;
        }
    }
    input.held = heldKeys();
    input.leftButton = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
    input.pad = readGamepad();
    return input;
}

void setWindowTitle(DisplayWindow* w, const char* title) { SDL_SetWindowTitle(w->window, title); }

bool setMouseLook(DisplayWindow*, bool on) { return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0; }

namespace {

// The overlay's picture as a texture of its size, made again only when the size changes.
void drawOverlayTexture(DisplayWindow* w, const OverlayImage& image) {
    if (!w->overlay || w->overlayWidth != image.width || w->overlayHeight != image.height) {
        if (w->overlay) SDL_DestroyTexture(w->overlay);
        w->overlay = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, image.width,
                                       image.height);
        if (!w->overlay) return;  // the frame is shown without it
        SDL_SetTextureBlendMode(w->overlay, SDL_BLENDMODE_BLEND);
        w->overlayWidth = image.width;
        w->overlayHeight = image.height;
    }
    SDL_UpdateTexture(w->overlay, nullptr, image.argb.data(), image.width * static_cast<int>(sizeof(uint32_t)));
    const SDL_Rect target = {0, 0, image.width, image.height};
    SDL_RenderCopy(w->renderer, w->overlay, nullptr, &target);
}

// The scale in blocks of rows on a few threads: a large window is more memory moved in a frame
// than one processor's share of the bus carries in a frame's time.
void scaleOnTeam(DisplayWindow* w, const uint32_t* pixels, uint32_t* dst, int dstPitch) {
    if (!w->scaleTeam) w->scaleTeam = std::make_unique<WorkerTeam>(std::min(defaultRenderThreads(), 4));
    struct Job {
        const NearestScale* scale;
        const uint32_t* src;
        uint32_t* dst;
        int dstPitch;
    } job{&w->scale, pixels, dst, dstPitch};
    constexpr int BLOCK = 64;
    const int blocks = (w->scale.areaHeight + BLOCK - 1) / BLOCK;
    w->scaleTeam->run(blocks, [](void* context, int64_t block) {
        const Job& j = *static_cast<const Job*>(context);
        const int first = static_cast<int>(block) * BLOCK;
        scaleFrameRows(*j.scale, j.src, j.dst, j.dstPitch, first, std::min(first + BLOCK, j.scale->areaHeight));
    }, &job);
}

}  // namespace

void presentFrame(DisplayWindow* w, const uint32_t* pixels, const OverlayImage* overlay) {
    if (w->surface) {
        // Fetched every frame: cheap while it stays valid, and renewed by SDL after the
        // window changed size (fullscreen) or was exposed.
        SDL_Surface* surface = SDL_GetWindowSurface(w->window);
        if (surface == nullptr) return;
        if (surface->w != w->scale.areaWidth || surface->h != w->scale.areaHeight) {
            w->scale = scaleInto(w, surface->w, surface->h);
        }
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        scaleOnTeam(w, pixels, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4);
        if (overlay) blendOverlay(*overlay, static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(w->window);
        return;
    }
    SDL_UpdateTexture(w->texture, nullptr, pixels, w->srcWidth * static_cast<int>(sizeof(uint32_t)));
    if (w->fit == FrameFit::Stretch) {
        // The whole buffer onto the whole client area (null rectangles).
        SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
    } else {
        int areaWidth = 0, areaHeight = 0;
        SDL_GetRendererOutputSize(w->renderer, &areaWidth, &areaHeight);
        const FrameSize fit = fitAspect(w->srcWidth, w->srcHeight, areaWidth, areaHeight);
        const SDL_Rect target = {(areaWidth - fit.width) / 2, (areaHeight - fit.height) / 2, fit.width, fit.height};
        SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
        SDL_RenderClear(w->renderer);
        SDL_RenderCopy(w->renderer, w->texture, nullptr, &target);
    }
    if (overlay && overlay->width > 0) drawOverlayTexture(w, *overlay);
    SDL_RenderPresent(w->renderer);
}

namespace {

// The X display the window is on, or null when it is on another.
Display* xDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// Only a window manager makes a window cover an X screen; it says it is there on the root
// window.
bool hasWindowManager(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

}  // namespace

bool toggleFullscreen(DisplayWindow* w, std::string* why) {
    Display* display = xDisplayOf(w->window);
    if (display && !hasWindowManager(display)) {
        *why = "no window manager on this X display to make the window cover the screen; the window stays as it is";
        return false;
    }
    const bool full = (SDL_GetWindowFlags(w->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(w->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return true;
}

namespace {

// Xlib calls these from inside the call that failed, and ends the program when they return:
// the one place left to keep what the program holds.
void (*displayLost)(void*, const char*) = nullptr;
void* displayLostContext = nullptr;

[[noreturn]] void endForLostDisplay(const char* what) {
    displayLost(displayLostContext, what);
    _exit(DISPLAY_LOST);
}

int onIoError(Display*) { endForLostDisplay("the connection to the X display was lost"); }

int onError(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    const std::string what = std::string("the X display refused a request of the window's (") + text + ")";
    endForLostDisplay(what.c_str());
}

}  // namespace

void onDisplayLost(DisplayWindow* w, void (*lost)(void*, const char*), void* context) {
    if (xDisplayOf(w->window) == nullptr) return;
    displayLost = lost;
    displayLostContext = context;
    XSetIOErrorHandler(onIoError);
    XSetErrorHandler(onError);
}

bool hostSpaceHeld(void*) { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_SPACE] != 0; }

uint32_t hostClockMs(void*) { return static_cast<uint32_t>(SDL_GetTicks64()); }
