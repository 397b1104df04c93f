/*
 * Holds the key table that every host looks up, its length, and each control's page name. A
 * compile-time check ties the count of names to the count of controls.
 */
#include "flight/flight_keys.h"

// A control may have more than one key: both Shift keys fly fast.
const FlightKeyBinding FLIGHT_KEYS[] = {
    {"KeyW", FLY_FORWARD},        {"KeyS", FLY_BACK},          {"KeyA", FLY_LEFT},        {"KeyD", FLY_RIGHT},
    {"KeyQ", FLY_DOWN},           {"KeyE", FLY_UP},            {"ArrowLeft", TURN_LEFT},  {"ArrowRight", TURN_RIGHT},
    {"ArrowUp", TURN_UP},         {"ArrowDown", TURN_DOWN},    {"ShiftLeft", FLY_FAST},   {"ShiftRight", FLY_FAST},
    {"KeyX", TOGGLE_SINGLE_AXIS}, {"Backspace", GIVE_BACK},
};
// Counted from the array itself, so a new binding needs no other change.
const size_t FLIGHT_KEY_COUNT = sizeof FLIGHT_KEYS / sizeof FLIGHT_KEYS[0];

namespace {

// Indexed by FlightControl, so the names must stay in the enum's order.
const char* const CONTROL_NAMES[] = {"forward", "back",      "left",   "right",    "down",
                                     "up",      "turnLeft",  "turnRight", "turnUp", "turnDown",
                                     "fast",    "toggleSingleAxis", "giveBack"};
static_assert(sizeof CONTROL_NAMES / sizeof CONTROL_NAMES[0] == FLIGHT_CONTROL_COUNT, "a name for every control");

}  // namespace

bool actsOnPress(FlightControl control) { return control == TOGGLE_SINGLE_AXIS || control == GIVE_BACK; }

const char* flightControlName(FlightControl control) { return CONTROL_NAMES[control]; }
