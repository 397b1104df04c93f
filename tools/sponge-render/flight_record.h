// --record: the pose of every rendered frame as a flight file, written like every other
// output (under a temporary name, renamed when complete; a Ctrl-C keeps the frames done).
#pragma once

#include <string>

#include "render/frame_request.h"
#include "tools/plumbing/atomic_file.h"

class FlightRecord {
public:
    // Checks, before any frame is rendered, that path can be written. Creates nothing. A record
    // never opened records nothing.
    bool open(const std::string& path, std::string* error);
    // The pose of a frame (1, 2, ... in order) and whether it was drawn raw, after the frame is
    // drawn; the first one creates the file.
    bool add(const FrameRequest& request, std::string* error);
    // Records nothing: never opened.
    bool empty() const { return path_.empty(); }
    // Puts what was recorded under its name (nothing when no frame was).
    bool finish(std::string* error);
    // After a failure: removes anything partial.
    void abandon();
    // What finish kept, for the user: "recorded the poses of N frames in 'FILE'"; "" when
    // nothing was recorded.
    std::string keptText() const;

private:
    bool flush(std::string* error);

    std::string path_;
    FileTarget target_;
    OutputFile out_;
    bool created_ = false;
    int frames_ = 0;
    std::string pending_;
};
