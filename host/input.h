// What the user did since the last frame, as plain data: the host fills one of these at
// every drain of the window's events and hands it to whoever renders. Keys are named by
// their place on the keyboard (the scancode), not by the letter the layout prints on them,
// so that W A S D fly the same on a QWERTY, an AZERTY or a Dvorak keyboard.
#pragma once

#include <cstdint>

#include "flight/gamepad.h"

enum HostKey : uint8_t {
    KEY_ESCAPE,
    KEY_SPACE,
    KEY_W,
    KEY_A,
    KEY_S,
    KEY_D,
    KEY_Q,
    KEY_E,
    KEY_X,
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_SHIFT_LEFT,
    KEY_SHIFT_RIGHT,
    KEY_BACKSPACE,
    KEY_F11,
    KEY_F12,
    KEY_H,
    KEY_K,
    KEY_1,  // the digits' row, KEY_1 to KEY_9 in order
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_COUNT
};

static_assert(KEY_COUNT <= 32, "a key is a bit of a 32-bit word");

struct HostInput {
    uint32_t held = 0;        // bit 1 << key for every key down after the drain
    uint32_t pressed = 0;     // bit 1 << key for every key that went down during it (not repeats)
    uint32_t shifted = 0;     // ... of those, the keys that went down while Shift was held
    int mouseDx = 0;          // mouse motion during the drain, in screen pixels, right ...
    int mouseDy = 0;          // ... and down
    bool leftButton = false;  // the left mouse button is down after the drain
    bool leftWentDown = false;  // ... it went down during the drain
    bool leftWentUp = false;    // ... it went up during the drain
    int leftMoved = 0;          // pixels the mouse moved with it down, across and along added
    int wheel = 0;            // wheel notches during the drain, positive away from the user
    // The user asked to end: a quit request, the window's close button, or Escape pressed.
    bool quit = false;
    bool closed = false;  // ... by a quit request or the close button
    GamepadState pad;  // the first game controller's sticks, triggers and raw button, after the drain
};

// The key's name, as the browser's KeyboardEvent.code names the key at its place.
inline const char* hostKeyCode(HostKey key) {
    static const char* const CODES[KEY_COUNT] = {
        "Escape",  "Space",     "KeyW",      "KeyA",       "KeyS",      "KeyD",       "KeyQ",      "KeyE",  "KeyX",
        "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ShiftLeft", "ShiftRight", "Backspace", "F11",   "F12",
        "KeyH",    "KeyK",      "Digit1",    "Digit2",     "Digit3",    "Digit4",     "Digit5",    "Digit6",
        "Digit7",  "Digit8",    "Digit9"};
    return CODES[key];
}

inline bool keyHeld(const HostInput& input, HostKey key) { return (input.held >> key & 1u) != 0; }
inline bool keyPressed(const HostInput& input, HostKey key) { return (input.pressed >> key & 1u) != 0; }
