#include "tools/sponge-render/frame_sinks.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "text/file_names.h"
#include "tools/plumbing/atomic_file.h"
#include "tools/plumbing/child_process.h"
#include "tools/plumbing/file_io.h"
#include "tools/plumbing/image_codec.h"
#include "tools/plumbing/y4m.h"
#include "tools/sponge-render/messages.h"
#include "tools/sponge-render/video_encodings.h"

namespace {

// A path as ffmpeg must be given it: ffmpeg reads "name:..." as a protocol (a folder called
// 2024-06-01T12:30, or file:x), so the path goes absolute behind the file protocol's own name.
std::string ffmpegFileName(const std::string& path) {
    if (path.empty() || path[0] == '/') return "file:" + path;
    char cwd[PATH_MAX];
    return std::string("file:") + (getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

// One image file per frame, each written whole through its own temporary file; with a
// single still only the last frame ever reaches write.
class ImageSink : public FrameSink {
public:
    ImageSink(const OutputTarget& target, int width, int height, int firstFrame, int lastFrame,
                const FrameStamp* stamp)
        : target_(target), width_(width), height_(height), firstFrame_(firstFrame), lastFrame_(lastFrame),
          stamp_(stamp) {}

    // The first file and the last: a later number is a longer name, which may be too long.
    bool open(std::string* error) override {
        FileTarget file;
        return prepare(firstFrame_, &file, error) && prepare(lastFrame_, &file, error);
    }

    bool write(int frame, const uint32_t* pixels, std::string* error) override {
        FileTarget file;
        if (!prepare(frame, &file, error)) return false;
        std::string reason;
        if (writeImageFile(file, target_.imageFormat, pixels, width_, height_, &reason, stampText(*stamp_, frame))) {
            return true;
        }
        *error = "cannot write " + quoted(fileFor(frame)) + ": " + reason;
        return false;
    }

    bool finish(std::string*) override { return true; }
    void abandon() override {}

private:
    std::string fileFor(int frame) const {
        return target_.kind == OutputKind::Sequence ? sequenceFileName(target_, frame) : target_.path;
    }

    bool prepare(int frame, FileTarget* file, std::string* error) const {
        std::string reason;
        if (prepareFileTarget(fileFor(frame), file, &reason)) return true;
        *error = "cannot write " + quoted(fileFor(frame)) + ": " + reason;
        return false;
    }

    OutputTarget target_;
    int width_, height_;
    int firstFrame_, lastFrame_;
    const FrameStamp* stamp_;
};

// YUV4MPEG2 to a file (through a temporary one), a FIFO or standard output.
class Y4mSink : public FrameSink {
public:
    Y4mSink(const OutputTarget& target, int width, int height)
        : target_(target), width_(width), height_(height) {}

    bool open(std::string* error) override {
        if (target_.toStandardOutput()) {
            if (isatty(1)) {
                *error = "standard output is a terminal; pipe the Y4M stream into a program or name a file";
                return false;
            }
        } else {
            std::string reason;
            if (!prepareFileTarget(target_.path, &file_, &reason)) {
                *error = "cannot write " + quoted(target_.path) + ": " + reason;
                return false;
            }
        }
        // The one buffer a frame is converted in, had before any frame is rendered.
        try {
            frame_.reserve(y4mFrameBytes(width_, height_));
        } catch (const std::bad_alloc&) {
            *error = "not enough memory for the Y4M frame of a " + std::to_string(width_) + "x" +
                     std::to_string(height_) + " render";
            return false;
        }
        return true;
    }

    bool write(int, const uint32_t* pixels, std::string* error) override {
        if (fd_ < 0) {
            if (target_.toStandardOutput()) {
                fd_ = 1;
            } else {
                std::string reason;
                const auto waiting = [this] { printNotice("waiting for a program to read " + quoted(target_.path)); };
                if (!out_.create(file_, &reason, waiting)) {
                    *error = "cannot write " + quoted(target_.path) + ": " + reason;
                    return false;
                }
                fd_ = out_.fd();
            }
            const std::string header = y4mHeader(width_, height_);
            if (!put(header.data(), header.size(), error)) return false;
        }
        frame_.clear();
        appendY4mFrame(pixels, width_, height_, &frame_);
        return put(frame_.data(), frame_.size(), error);
    }

    bool finish(std::string* error) override {
        if (target_.toStandardOutput() || fd_ < 0) return true;
        fd_ = -1;
        std::string reason;
        if (out_.commit(&reason)) return true;
        *error = "cannot write " + quoted(target_.path) + ": " + reason;
        return false;
    }

    void abandon() override {
        std::string leftover;
        if (!target_.toStandardOutput() && !out_.discard(&leftover)) printError(leftover);
        fd_ = -1;
    }

private:
    bool put(const void* data, size_t bytes, std::string* error) {
        int err = 0;
        if (writeAll(fd_, data, bytes, &err)) return true;
        *error = (target_.toStandardOutput() ? std::string("cannot write to standard output")
                                             : "cannot write " + quoted(target_.path)) +
                 ": " + std::strerror(err);
        return false;
    }

    OutputTarget target_;
    int width_, height_;
    FileTarget file_;
    OutputFile out_;
    int fd_ = -1;  // -1 until the first frame
    std::vector<unsigned char> frame_;
};

// H.264 or VP9 by ffmpeg, which writes a temporary file renamed once it has exited well
// (or a FIFO or device directly).
class EncodedSink : public FrameSink {
public:
    EncodedSink(const OutputTarget& target, int width, int height)
        : target_(target), width_(width), height_(height) {}
    ~EncodedSink() override { abandon(); }

    bool open(std::string* error) override {
        program_ = findOnPath("ffmpeg");
        if (program_.empty()) {
            *error = "cannot encode " + quoted(target_.path) +
                     ": ffmpeg was not found on PATH (install the Debian package ffmpeg, or write "
                     ".y4m, which needs no ffmpeg)";
            return false;
        }
        std::string reason;
        if (!prepareFileTarget(target_.path, &file_, &reason)) {
            *error = "cannot write " + quoted(target_.path) + ": " + reason;
            return false;
        }
        // ffmpeg must run, have the encoder and take the size, or a long render would fail only
        // at its first frame.
        if (!runChild(program_, ffmpegTrialArguments(target_.container, target_.encoder, width_, height_), &reason)) {
            *error = "cannot encode " + quoted(target_.path) + ": " + reason;
            return false;
        }
        return true;
    }

    bool write(int, const uint32_t* pixels, std::string* error) override {
        if (ffmpeg_.pid < 0 && !start(error)) return false;
        // bgr0 is exactly the 0x00RRGGBB words in little-endian memory, so the frame goes as is.
        const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
        int err = 0;
        if (writeAll(ffmpeg_.input, pixels, bytes, &err)) return true;
        if (err == EINTR) {
            // A stop came while ffmpeg did not read: finish() closes the video in order.
            *error = "ffmpeg did not read the frame in hand before the stop";
            return false;
        }
        // ffmpeg has stopped reading; its exit status and messages say why.
        std::string reason;
        if (finishChild(&ffmpeg_, &reason)) reason = std::string("ffmpeg stopped reading: ") + std::strerror(err);
        *error = "cannot encode " + quoted(target_.path) + ": " + reason;
        abandon();
        return false;
    }

    bool finish(std::string* error) override {
        if (ffmpeg_.pid < 0) return true;  // nothing was written
        std::string reason;
        const auto waiting = [this] {
            printNotice("waiting for ffmpeg to finish " + quoted(target_.path) + "; a second stop ends it at once");
        };
        if (!finishChild(&ffmpeg_, &reason, waiting)) {
            *error = "cannot encode " + quoted(target_.path) + ": " + reason;
            abandon();
            return false;
        }
        // An ffmpeg that took every frame and wrote nothing made no video, whatever it says.
        struct stat written;
        if (!file_.stream && (stat(out_.writtenPath().c_str(), &written) != 0 || written.st_size == 0)) {
            *error = "cannot encode " + quoted(target_.path) + ": ffmpeg ended well but wrote nothing";
            abandon();
            return false;
        }
        if (!out_.commit(&reason)) {
            *error = "cannot write " + quoted(target_.path) + ": " + reason;
            return false;
        }
        return true;
    }

    void abandon() override {
        if (ffmpeg_.pid > 0) {
            // Nothing more is coming, and what ffmpeg would finish is about to be removed.
            kill(-ffmpeg_.pid, SIGKILL);  // its process group
            std::string ignored;
            finishChild(&ffmpeg_, &ignored);
        }
        std::string leftover;
        if (!out_.discard(&leftover)) printError(leftover);
    }

private:
    bool start(std::string* error) {
        std::string reason;
        std::string written = file_.path;
        if (!file_.stream) {
            if (!out_.create(file_, &reason)) {
                *error = "cannot write " + quoted(target_.path) + ": " + reason;
                return false;
            }
            out_.closeDescriptor();  // ffmpeg writes it by name
            written = out_.writtenPath();
        }
        if (!startChild(program_,
                        ffmpegArguments(target_.container, target_.encoder, width_, height_, ffmpegFileName(written),
                                        file_.stream),
                        &ffmpeg_, &reason)) {
            *error = "cannot encode " + quoted(target_.path) + ": " + reason;
            abandon();
            return false;
        }
        return true;
    }

    OutputTarget target_;
    int width_, height_;
    std::string program_;
    FileTarget file_;
    OutputFile out_;
    ChildProcess ffmpeg_;
};

class NoSink : public FrameSink {
public:
    bool open(std::string*) override { return true; }
    bool write(int, const uint32_t*, std::string*) override { return true; }
    bool finish(std::string*) override { return true; }
    void abandon() override {}
};

}  // namespace

std::unique_ptr<FrameSink> makeFrameSink(const OutputTarget& target, int width, int height, int firstFrame,
                                         int lastFrame, const FrameStamp* stamp) {
    switch (target.kind) {
        case OutputKind::Still:
        case OutputKind::Sequence:
            return std::make_unique<ImageSink>(target, width, height, firstFrame, lastFrame, stamp);
        case OutputKind::Y4m: return std::make_unique<Y4mSink>(target, width, height);
        case OutputKind::Encoded: return std::make_unique<EncodedSink>(target, width, height);
        case OutputKind::None: break;
    }
    return std::make_unique<NoSink>();
}
