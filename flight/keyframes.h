// A flight's pose at every frame: exactly the given pose at a given frame, the first pose
// before the first given frame, and between two given frames a point on a Catmull-Rom curve
// through the given poses (the ends clamped: the first and last keys stand in for the
// missing neighbours). Positions and angles are interpolated alike, in single precision in
// one fixed order, so every platform gives the same poses; the single-axis flag is the one
// of the key at or before the frame.
#pragma once

#include <string>

#include "flight/flight_file.h"

// The pose of frame (1 or more, at most the flight's last frame).
CameraPose flightPose(const Flight& flight, int frame);

// Is frame drawn raw? As the key at or before it says (the first key before it).
bool flightRaw(const Flight& flight, int frame);

// The last frame the flight gives: where it ends.
int flightLastFrame(const Flight& flight);

// Keys so large that the curve between two of them could leave single precision (an infinity
// or a NaN where a pose should be) are refused: no value of a key that has frames to fill on
// either side may exceed CURVE_LARGEST in magnitude. False with *reason naming the frames.
constexpr float CURVE_LARGEST = 1e37f;
bool flightCurveFits(const Flight& flight, std::string* reason);
