// Which key flies what in free flight: one table for every host. Keys are named by their place
// on the keyboard as the browser's KeyboardEvent.code names them ("KeyW" is the key W sits on
// in a US layout, wherever a layout puts its letters); the window host names its keys alike.
#pragma once

#include <cstddef>

#include "flight/free_flight.h"

struct FlightKeyBinding {
    const char* code;
    FlightControl control;
};

extern const FlightKeyBinding FLIGHT_KEYS[];
extern const size_t FLIGHT_KEY_COUNT;

// A control that acts once for each press (the single-axis toggle, giving the camera back),
// not for as long as its key is held.
bool actsOnPress(FlightControl control);

// The control's name, as the page knows it ("forward", "turnLeft", ...).
const char* flightControlName(FlightControl control);
