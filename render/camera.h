// How a pixel becomes an eye ray, and how many eyes a frame has. The perspective camera is the
// one the animation was made for; the others are for domes (an angular fisheye) and headsets
// (360-degree equirectangular, stereo).
#pragma once

#include <cstdint>
#include <string>

#include "render/camera_pose.h"

enum class Projection {
    Perspective,  // the flat view with its off-centre axis
    Fisheye,      // an angular fisheye dome master: square, the view axis at the centre
    Equirect,     // 360 x 180 degrees, 2:1, the view axis at the centre column
};

enum class StereoLayout {
    None,
    TopBottom,   // the left eye above the right one
    SideBySide,  // the left eye to the left of the right one
};

struct Camera {
    Projection projection = Projection::Perspective;
    float fov = 180.0f;  // fisheye: degrees across the circle
    StereoLayout stereo = StereoLayout::None;
    // World units between the eyes. The camera flies in a tunnel a third of a unit wide; taken
    // as a 3 m corridor, 0.007 is the 6.4 cm between a person's eyes.
    float eyeDistance = 0.007f;
};

constexpr float DEFAULT_EYE_DISTANCE = 0.007f;

// The pictures a frame buffer holds: eyes of width x height each, one after the other (row
// 0 of the second eye follows the last row of the first), the left eye first.
struct EyeLayout {
    int eyes;
    int width;
    int height;
};

// The eyes of a frame of frameWidth x frameHeight as it is written and shown. A top-bottom
// frame's buffer is the frame itself; a side-by-side one's must be composed (composeEyes).
EyeLayout eyeLayout(const Camera& camera, int frameWidth, int frameHeight);

// An eye's width over its height: what free flight flies towards the centre of.
inline float eyeAspect(const Camera& camera, int frameWidth, int frameHeight) {
    const EyeLayout eye = eyeLayout(camera, frameWidth, frameHeight);
    return static_cast<float>(eye.width) / static_cast<float>(eye.height);
}

// The rows of the buffer, the eyes' rows one after the other: what drawFrameRows counts.
inline int bufferRows(const Camera& camera, int frameWidth, int frameHeight) {
    const EyeLayout eye = eyeLayout(camera, frameWidth, frameHeight);
    return eye.eyes * eye.height;
}

// The pose of eye (0 left, 1 right): moved by half the eye distance along the camera's right,
// the direction the view turns the eye ray (1, 0, 0) to. A single eye keeps the pose.
CameraPose eyePose(const Camera& camera, const CameraPose& pose, int eye);

// The frame of frameWidth x frameHeight as written and shown, from the eyes in pixels; and back.
// Only side-by-side frames differ from their buffer.
void composeEyes(const Camera& camera, const uint32_t* pixels, uint32_t* frame, int frameWidth, int frameHeight);
void separateEyes(const Camera& camera, const uint32_t* frame, uint32_t* pixels, int frameWidth, int frameHeight);

// Why a frame of frameWidth x frameHeight cannot be drawn with the camera, or null when it can.
const char* cameraSizeError(const Camera& camera, int frameWidth, int frameHeight);

// Names as options, files and URLs give them; null for an unknown one, and the list of names.
const char* projectionName(Projection projection);
const Projection* projectionNamed(const char* name);
const char* stereoName(StereoLayout stereo);
const StereoLayout* stereoNamed(const char* name);
// Every name, between separators: projectionNames(", ") is "perspective, fisheye, equirect".
std::string projectionNames(const char* separator);
std::string stereoNames(const char* separator);

// The camera in words for a file's record, e.g. "fisheye 180, top-bottom 0.007"; the
// perspective mono camera is "perspective".
std::string cameraText(const Camera& camera);

// The fov range fisheye accepts, in degrees.
constexpr float MIN_FOV = 1.0f;
constexpr float MAX_FOV = 360.0f;
