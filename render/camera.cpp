/*
 * Shares a frame between two stereo eyes, moves each eye sideways, and converts pixels between
 * per-eye buffers and the frame's layout. It also checks a camera against a frame size and turns
 * projection and stereo names into text and back. eyeLayout fixes each eye's size, and eyePose
 * offsets the pose along the view's right direction. composeEyes and separateEyes both call
 * arrangeEyes, in opposite directions. The name tables are indexed by enumerator value, so their
 * order must follow the enumerations.
 */
#include "render/camera.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/float_bits.h"
#include "render/shade_row.h"

EyeLayout eyeLayout(const Camera& camera, int frameWidth, int frameHeight) {
    switch (camera.stereo) {
        // Top-bottom halves the height and side-by-side halves the width. With an odd size, the
        // halving drops a row or column, which cameraSizeError rejects.
        case StereoLayout::TopBottom: return {2, frameWidth, frameHeight / 2};
        case StereoLayout::SideBySide: return {2, frameWidth / 2, frameHeight};
        case StereoLayout::None: break;
    }
    return {1, frameWidth, frameHeight};
}

CameraPose eyePose(const Camera& camera, const CameraPose& pose, int eye) {
    if (camera.stereo == StereoLayout::None) return pose;
    FrameView view = frameView(pose, 1, 1);
    float right[3];
    // Turning the unit x ray by the view gives the direction in which the eyes are moved.
    rotateEyeRay(1.0f, 0.0f, 0.0f, view, right);
    const float half = camera.eyeDistance * 0.5f;
    // Eye 0 moves half the distance against right and any other eye moves half along it, so the
    // eyes sit eyeDistance apart around the pose. For example, 0.1 puts them at -0.05 and +0.05.
    const float side = eye == 0 ? -half : half;
    CameraPose moved = pose;
    for (int k = 0; k < 3; ++k) moved.position[k] = pose.position[k] + right[k] * side;
    return moved;
}

namespace {

// Row r of a side-by-side frame is row r of the left eye, then row r of the right one; the
// buffer holds the eyes one after the other. Copies from one arrangement to the other.
void arrangeEyes(const Camera& camera, const uint32_t* from, uint32_t* to, int frameWidth, int frameHeight,
                 bool toFrame) {
    const size_t width = static_cast<size_t>(frameWidth), height = static_cast<size_t>(frameHeight);
    // Only side-by-side frames differ from the eye buffers' layout. Other layouts are a plain
    // copy, skipped when converting in place.
    if (camera.stereo != StereoLayout::SideBySide) {
        if (to != from) std::memcpy(to, from, width * height * sizeof(uint32_t));
        return;
    }
    const size_t half = width / 2;
    for (size_t r = 0; r < height; ++r) {
        for (size_t eye = 0; eye < 2; ++eye) {
            // For example, with width 8, height 2 and half 4, row 0 of the right eye starts at 8
            // in the eye buffer and at 4 in the frame.
            const size_t inEyes = (eye * height + r) * half, inFrame = r * width + eye * half;
            std::memcpy(to + (toFrame ? inFrame : inEyes), from + (toFrame ? inEyes : inFrame), half * sizeof(uint32_t));
        }
    }
}

}  // namespace

void composeEyes(const Camera& camera, const uint32_t* pixels, uint32_t* frame, int frameWidth, int frameHeight) {
    arrangeEyes(camera, pixels, frame, frameWidth, frameHeight, true);
}

void separateEyes(const Camera& camera, const uint32_t* frame, uint32_t* pixels, int frameWidth, int frameHeight) {
    arrangeEyes(camera, frame, pixels, frameWidth, frameHeight, false);
}

const char* cameraSizeError(const Camera& camera, int frameWidth, int frameHeight) {
    if (camera.stereo == StereoLayout::TopBottom && frameHeight % 2 != 0) {
        return "a top-bottom stereo frame needs an even height: the two eyes share it";
    }
    if (camera.stereo == StereoLayout::SideBySide && frameWidth % 2 != 0) {
        return "a side-by-side stereo frame needs an even width: the two eyes share it";
    }
    // The shape checks use one eye's size, and the parity checks above make the halves exact.
    const EyeLayout eye = eyeLayout(camera, frameWidth, frameHeight);
    if (camera.projection == Projection::Fisheye && eye.width != eye.height) {
        switch (camera.stereo) {
            case StereoLayout::None: return "a fisheye frame is square";
            case StereoLayout::TopBottom: return "a fisheye eye is square: a top-bottom frame is twice as high as wide";
            case StereoLayout::SideBySide: return "a fisheye eye is square: a side-by-side frame is twice as wide as high";
        }
    }
    // For example, side-by-side 4000 x 1000 gives eyes of 2000 x 1000, which pass this check.
    if (camera.projection == Projection::Equirect && eye.width != 2 * eye.height) {
        switch (camera.stereo) {
            case StereoLayout::None: return "an equirect frame is twice as wide as high";
            case StereoLayout::TopBottom: return "an equirect eye is twice as wide as high: a top-bottom frame is square";
            case StereoLayout::SideBySide: return "an equirect eye is twice as wide as high: a side-by-side frame is four times as wide as high";
        }
    }
    // Both range checks are written negated so that a NaN fails them too.
    if (!(camera.fov >= MIN_FOV && camera.fov <= MAX_FOV)) return "the fisheye's field of view is 1 to 360 degrees";
    if (!(camera.eyeDistance >= 0.0f && camera.eyeDistance <= 1.0f)) return "the eye distance is 0 to 1";
    return nullptr;
}

namespace {

// In the order of the enumerations' values.
constexpr const char* PROJECTIONS[] = {"perspective", "fisheye", "equirect"};
constexpr const char* STEREOS[] = {"none", "top-bottom", "side-by-side"};
constexpr Projection PROJECTION_VALUES[] = {Projection::Perspective, Projection::Fisheye, Projection::Equirect};
constexpr StereoLayout STEREO_VALUES[] = {StereoLayout::None, StereoLayout::TopBottom, StereoLayout::SideBySide};

template <size_t N>
int indexNamed(const char* const (&names)[N], const char* name) {
    for (size_t i = 0; i < N; ++i) {
        // A null name matches no entry, so the lookup returns -1.
        if (name && std::strcmp(names[i], name) == 0) return static_cast<int>(i);
    }
    return -1;
}

template <size_t N>
std::string joined(const char* const (&names)[N], const char* separator) {
    std::string text = names[0];
    for (size_t i = 1; i < N; ++i) text += std::string(separator) + names[i];
    return text;
}

// The shortest decimal that reads back as x.
std::string floatText(float x) {
    char text[32];
    // Tries 6 to 9 significant digits, stopping at the first that reads back to the same bits.
    // Nine digits always round-trip a float, so the loop ends with exact text at worst. For
    // example, 0.1f already round-trips at 6 digits as "0.1".
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(x));
        if (bitsOf(std::strtof(text, nullptr)) == bitsOf(x)) break;
    }
    return text;
}

}  // namespace

std::string projectionNames(const char* separator) { return joined(PROJECTIONS, separator); }

std::string stereoNames(const char* separator) { return joined(STEREOS, separator); }

// Indexes by the enumerator's value, which relies on the enumerators being 0, 1 and 2 in table
// order.
const char* projectionName(Projection projection) { return PROJECTIONS[static_cast<int>(projection)]; }

const Projection* projectionNamed(const char* name) {
    const int i = indexNamed(PROJECTIONS, name);
    // The result points into a static table, so it stays valid for the program's life; it is null
    // for an unknown name.
    return i < 0 ? nullptr : &PROJECTION_VALUES[i];
}

const char* stereoName(StereoLayout stereo) { return STEREOS[static_cast<int>(stereo)]; }

const StereoLayout* stereoNamed(const char* name) {
    const int i = indexNamed(STEREOS, name);
    return i < 0 ? nullptr : &STEREO_VALUES[i];
}

std::string cameraText(const Camera& camera) {
    std::string text = projectionName(camera.projection);
    // Only fisheye adds its field of view and only stereo adds the eye distance, as in "fisheye
    // 180, top-bottom 0.065".
    if (camera.projection == Projection::Fisheye) text += " " + floatText(camera.fov);
    if (camera.stereo != StereoLayout::None) {
        text += std::string(", ") + stereoName(camera.stereo) + " " + floatText(camera.eyeDistance);
    }
    return text;
}
