// Where rendered frames go: a still, an image sequence, a Y4M stream, an ffmpeg encode, or
// nowhere (a benchmark, a window).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/sponge-render/frame_stamp.h"
#include "tools/sponge-render/output_target.h"

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Runs before the first frame is rendered, so that an unwritable target, a missing
    // ffmpeg or too little memory is reported at once rather than after a long render.
    // Creates nothing: a render stopped before its first written frame leaves no trace.
    virtual bool open(std::string* error) = 0;
    // Takes frame number frame (1-based), as rendered; the first call creates the file.
    virtual bool write(int frame, const uint32_t* pixels, std::string* error) = 0;
    // Makes what was written so far complete and puts it under its final name. Also the
    // way out after an interruption: a video then holds the frames written until then.
    virtual bool finish(std::string* error) = 0;
    // After a failure: removes anything partial. Safe to call more than once.
    virtual void abandon() = 0;
};

// Frames firstFrame to lastFrame will be written; a PNG says *stamp, as it is when the frame
// is written, beside its pixels.
std::unique_ptr<FrameSink> makeFrameSink(const OutputTarget& target, int width, int height, int firstFrame,
                                         int lastFrame, const FrameStamp* stamp);
