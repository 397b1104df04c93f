// Frames rendered the way the programs render them: an animation's requests, drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "flight/flight_file.h"
#include "render/camera.h"
#include "render/camera_pose.h"
#include "render/render_path.h"
#include "render/types.h"

// Frames first to last of a run (the first is 1) are drawn raw, as if Space were held.
struct RawRange {
    int first = 0;  // 0: none
    int last = 0;
};

struct FrameRun {
    int width;
    int height;
    const TrailFilterVariants* filter;  // null: none
    float startClock = 0.0f;            // the clock before the first frame
    int frames = 1;
    RawRange raw = {};
    RenderPath path = RenderPath::Fast;
    const Flight* flight = nullptr;     // null: the fixed path
    Camera camera = {};
};

// Every frame of the run drawn raw.
inline RawRange allRaw() { return {1, 1 << 30}; }

// Renders the run from frame 1 of an animation whose clock starts at run.startClock, into a
// buffer that holds start before the first frame (zeros when start is empty). Returns the
// buffer as it is after each frame, one frame after another.
std::vector<uint32_t> renderRun(const FrameRun& run, const std::vector<uint32_t>& start = {});

// The buffer after the run's last frame.
std::vector<uint32_t> renderLast(const FrameRun& run, const std::vector<uint32_t>& start = {});

// The two poses are the same to the bit.
bool samePose(const CameraPose& a, const CameraPose& b);

// Sets the OpenMP thread count for its lifetime and restores the old one after.
class ThreadCount {
public:
    explicit ThreadCount(int threads);
    ~ThreadCount();
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int saved_;
};
