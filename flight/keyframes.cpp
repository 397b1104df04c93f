#include "flight/keyframes.h"

#include <algorithm>
#include <cmath>

namespace {

// The uniform Catmull-Rom segment from p1 (s = 0) to p2 (s = 1), its neighbours p0 and p3,
// written out so that the order of the operations is fixed.
float catmullRom(float p0, float p1, float p2, float p3, float s) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float a = 2.0f * p1;
    const float b = p2 - p0;
    const float c = ((2.0f * p0 - 5.0f * p1) + 4.0f * p2) - p3;
    const float d = ((3.0f * p1 - p0) - 3.0f * p2) + p3;
    return 0.5f * (((a + b * s) + c * s2) + d * s3);
}

// The key at or before frame (the first one for a frame before it).
size_t keyAtOrBefore(const std::vector<FlightKey>& keys, int frame) {
    const auto after = std::upper_bound(keys.begin(), keys.end(), frame,
                                        [](int f, const FlightKey& key) { return f < key.frame; });
    return after == keys.begin() ? 0 : static_cast<size_t>(after - keys.begin()) - 1;
}

bool poseWithin(const CameraPose& pose, float most) {
    for (const float v : {pose.position[0], pose.position[1], pose.position[2], pose.angle[0], pose.angle[1]}) {
        if (!(std::fabs(v) <= most)) return false;
    }
    return true;
}

}  // namespace

int flightLastFrame(const Flight& flight) { return flight.keys.back().frame; }

bool flightRaw(const Flight& flight, int frame) { return flight.keys[keyAtOrBefore(flight.keys, frame)].raw; }

bool flightCurveFits(const Flight& flight, std::string* reason) {
    // Each coefficient of a segment is at most 12 times the largest value, and the curve at
    // most the sum of four of them: 24 x 1e37 stays below the largest float.
    const std::vector<FlightKey>& keys = flight.keys;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i + 1].frame - keys[i].frame < 2) continue;  // no frame between them
        for (size_t k = i > 0 ? i - 1 : i; k <= i + 2 && k < keys.size(); ++k) {
            if (poseWithin(keys[k].pose, CURVE_LARGEST)) continue;
            *reason = "frames " + std::to_string(keys[i].frame + 1) + "-" + std::to_string(keys[i + 1].frame - 1) +
                      " lie on a curve through frame " + std::to_string(keys[k].frame) +
                      ", whose values beyond 1e37 would take it past single precision";
            return false;
        }
    }
    return true;
}

CameraPose flightPose(const Flight& flight, int frame) {
    const std::vector<FlightKey>& keys = flight.keys;
    const size_t i = keyAtOrBefore(keys, frame);
    if (keys[i].frame >= frame || i + 1 == keys.size()) return keys[i].pose;
    const CameraPose& p0 = keys[i > 0 ? i - 1 : i].pose;
    const CameraPose& p1 = keys[i].pose;
    const CameraPose& p2 = keys[i + 1].pose;
    const CameraPose& p3 = keys[i + 2 < keys.size() ? i + 2 : i + 1].pose;
    const float s = static_cast<float>(frame - keys[i].frame) / static_cast<float>(keys[i + 1].frame - keys[i].frame);
    CameraPose pose;
    for (int k = 0; k < 3; ++k) pose.position[k] = catmullRom(p0.position[k], p1.position[k], p2.position[k], p3.position[k], s);
    for (int k = 0; k < 2; ++k) pose.angle[k] = catmullRom(p0.angle[k], p1.angle[k], p2.angle[k], p3.angle[k], s);
    pose.singleAxis = p1.singleAxis;
    return pose;
}
