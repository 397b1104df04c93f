// A standard gamepad as free flight's controls, one mapping for every host (SDL's game
// controllers, the browser's Gamepad API in its standard mapping): the left stick flies, the
// right stick turns, the triggers fly down and up, the bottom face button (A, Cross) is Space.
// Sticks are read as keys past a dead zone and, for turning, as a drag of whole pixels, so a
// frame's input is the same plain data as the keyboard's and a recording stays exact.
#pragma once

#include "flight/free_flight.h"

struct GamepadState {
    // Sticks from -1 to 1, right and down positive; triggers from 0 to 1.
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    float leftTrigger = 0.0f;
    float rightTrigger = 0.0f;
    bool rawButton = false;  // held: raw frames
};

// Past this a stick counts; a trigger counts from half way.
constexpr float STICK_DEAD_ZONE = 0.25f;
// The drag of the right stick pushed all the way, in pixels a frame: 0.04 radians, a little
// faster than an arrow key.
constexpr int STICK_TURN_PIXELS = 8;

// The controls the gamepad holds in this frame, added to input (bits or'ed, drags added).
void addGamepad(const GamepadState& pad, FlightInput* input);
