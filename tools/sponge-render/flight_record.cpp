/*
 * Records each rendered frame's pose as a flight file. open only checks the path. The first add
 * creates the output and starts the text with the flight header. Each later add appends one line,
 * flushing once BLOCK bytes are pending. finish flushes the rest and commits the file under its
 * name. With path_ empty, add does nothing, so no file is ever created and finish has nothing to
 * do.
 */
#include "tools/sponge-render/flight_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "flight/flight_file.h"
#include "text/file_names.h"
#include "tools/plumbing/file_io.h"
#include "tools/sponge-render/messages.h"

namespace {

// Lines are gathered and written a block at a time.
constexpr size_t BLOCK = 1 << 16;

}  // namespace

bool FlightRecord::open(const std::string& path, std::string* error) {
    path_ = path;
    std::string reason;
    if (prepareFileTarget(path, &target_, &reason)) return true;
    *error = "--record: cannot write " + quoted(path) + ": " + reason;
    return false;
}

bool FlightRecord::add(const FrameRequest& request, std::string* error) {
    if (path_.empty()) return true;
    if (!created_) {
        std::string reason;
        const auto waiting = [this] { printNotice("--record: waiting for a program to read " + quoted(path_)); };
        // The callback prints a notice while create waits, such as for a program to read a FIFO.
        if (!out_.create(target_, &reason, waiting)) {
            *error = "--record: cannot write " + quoted(path_) + ": " + reason;
            return false;
        }
        created_ = true;
        pending_ = flightHeader();
    }
    // The last argument is true when blending was off, meaning the frame was drawn raw.
    pending_ += flightLine(request.frame, request.pose, request.blendEnabled == 0);
    ++frames_;
    // A write happens only once the pending text reaches BLOCK bytes, so most frames cost no write
    // call.
    return pending_.size() < BLOCK || flush(error);
}

bool FlightRecord::flush(std::string* error) {
    int err = 0;
    if (writeAll(out_.fd(), pending_.data(), pending_.size(), &err)) {
        // pending_ is cleared only after a full write; on failure it keeps the text.
        pending_.clear();
        return true;
    }
    *error = "--record: cannot write " + quoted(path_) + ": " + std::strerror(err);
    return false;
}

bool FlightRecord::finish(std::string* error) {
    if (!created_) return true;
    if (!flush(error)) {
        // A failed flush discards the partial output, so a cut-off record never takes the name.
        abandon();
        return false;
    }
    std::string reason;
    if (out_.commit(&reason)) return true;
    *error = "--record: cannot write " + quoted(path_) + ": " + reason;
    return false;
}

void FlightRecord::abandon() { out_.discard(); }

std::string FlightRecord::keptText() const {
    // Empty when no file was created or no frame was added.
    if (!created_ || frames_ == 0) return "";
    return "recorded the poses of " + std::to_string(frames_) + " frame" + (frames_ == 1 ? "" : "s") + " in " +
           quoted(path_);
}
