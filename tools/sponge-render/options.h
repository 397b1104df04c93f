// sponge-render's command line, read once into typed values as they were given. What they mean
// together (defaults that depend on one another, the flight file) is the plan's (plan.h).
#pragma once

#include <optional>
#include <string>

#include "render/camera.h"
#include "render/frame_limits.h"
#include "render/render_path.h"
#include "render/types.h"
#include "tools/sponge-render/output_target.h"

struct RenderOptions {
    std::string filterName = "cross";
    const TrailFilterVariants* filter = nullptr;  // the filter called filterName; null for "none"
    int width = 240;
    int height = 180;
    bool sizeGiven = false;     // --size given; else the size follows the camera
    Camera camera;              // --camera, --fov, --stereo, --eye-distance
    std::optional<int> frames;  // the number of the last frame
    int from = 1;               // the first frame written (and timed by --bench)
    int rawFrom = 0;            // frames rawFrom..rawTo (1-based) render as if Space were held; 0: none
    int rawTo = 0;
    OutputTarget output;        // with the encoder's choices; kind None: write nothing
    bool quiet = false;         // no progress line (with --window: no frame-rate line)
    bool bench = false;         // write nothing, print one line of timings on standard output
    bool window = false;        // show the frames in a window instead of writing them
    std::optional<int> pace;    // with --window: frames shown per second; 0: as fast as they come
    RenderPath path = RenderPath::Fast;
    std::string flightPath;     // --flight: the camera from this file instead of the fixed path
    std::string recordPath;     // --record: every rendered frame's pose goes to this flight file
    bool explore = false;       // --explore: free flight in the window
    bool resume = false;        // --resume: an image sequence goes on after its last frame on disk
    bool check = false;         // --check: the options checked (and the flight read), nothing rendered
    int part = 0;               // --part K/N: the K-th of N ranges of the frames; 0: all of them
    int parts = 0;
    OutputTarget join;          // --join: the PNG sequence whose parts are joined; kind None: no join
};

enum class ParseResult { Run, Help, Version, Error };

// Parses argv into options, each value once. *message receives the help text for Help, and
// for Error one line (no newline) naming the argument; Version asks for the version.
ParseResult parseOptions(int argc, const char* const* argv, RenderOptions* options, std::string* message);

// The keys of free flight, for the help text and the README.
extern const char* const EXPLORE_KEYS;
