/*
 * Finds the frame an interrupted image sequence can go on from. The folder is read once for this
 * run's frames between --from and the last frame. Only the frames that follow --from without a gap
 * are kept. They are tried newest first, until one reads whole and matches the command's size and,
 * for PNG, its stamp. That frame's pixels go into the caller's buffer through separateEyes.
 */
#include "tools/sponge-render/resume.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/plumbing/image_codec.h"
#include "tools/sponge-render/messages.h"

namespace {

// What the folder holds for a range of frames; otherName matters only when frames is empty, and
// then it is quoted in the error.
struct SequenceOnDisk {
    std::vector<int> frames;  // between first and last, under this run's names, in increasing order
    std::string otherName;    // a file of a frame between them named with another padding, if any
};

// A folder that cannot be opened gives an empty result, as if nothing were on disk. Only the first
// name with another padding is kept.
SequenceOnDisk sequenceOnDisk(const OutputTarget& target, int first, int last) {
    SequenceOnDisk found;
    DIR* dir = opendir(sequenceFolder(target).c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = readdir(dir)) {
        int frame = 0;
        bool exact = false;
        if (!sequenceFrameOf(target, entry->d_name, &frame, &exact) || frame < first || frame > last) continue;
        if (exact) {
            found.frames.push_back(frame);
        } else if (found.otherName.empty()) {
            found.otherName = entry->d_name;
        }
    }
    closedir(dir);
    // readdir gives entries in no set order, and the gap search in resumePoint needs them
    // ascending.
    std::sort(found.frames.begin(), found.frames.end());
    return found;
}

}  // namespace

int resumePoint(const RenderPlan& plan, const FrameStamp& stamp, uint32_t* pixels) {
    const RenderOptions& options = plan.options;
    const SequenceOnDisk disk = sequenceOnDisk(options.output, options.from, plan.lastFrame);
    // Another padding is an error only when no file matches exactly; when exact files exist, the
    // other names are ignored.
    if (disk.frames.empty() && !disk.otherName.empty()) {
        printError("--resume: the files on disk are named like '" + disk.otherName + "', this command's like '" +
                   sequenceFileName(options.output, options.from) + "'");
        return -1;
    }
    // Only frames that follow --from without a gap: a missing one is rendered again, and every
    // frame after it, so that no gap stays.
    size_t run = 0;
    while (run < disk.frames.size() && disk.frames[run] == options.from + static_cast<int>(run)) ++run;
    // With --from 1 and frames 1, 2, 3 and 5 on disk, run is 3 and frame 4 is reported missing;
    // frame 5 is not used.
    if (run < disk.frames.size()) {
        const int missing = options.from + static_cast<int>(run);
        printNotice("--resume: frame " + std::to_string(missing) + " (" + sequenceFileName(options.output, missing) +
                    ") is missing; it and the frames after it are rendered again");
    }
    // Counts down from the newest gapless frame. A file that does not read gives way to the one
    // before it, but a readable file of the wrong size or stamp stops the resume.
    for (size_t i = run; i-- > 0;) {
        const int frame = disk.frames[i];
        const std::string path = sequenceFileName(options.output, frame);
        ImageRead image;
        std::string reason;
        if (!readImageFile(path, &image, &reason)) {
            printNotice("--resume: '" + path + "' does not read (" + reason + "); it is rendered again");
            continue;
        }
        if (image.width != options.width || image.height != options.height) {
            reason = "it is " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", this command's " +
                     "frames are " + std::to_string(options.width) + "x" + std::to_string(options.height);
        } else if (options.output.imageFormat == ImageFormat::Png) {
            reason = stampDifference(image.text, stamp, frame);
        }
        if (!reason.empty()) {
            printError("--resume: cannot go on from '" + path + "': " + reason);
            return -1;
        }
        // The disk frame's pixels go through separateEyes into pixels, the buffer the renderer
        // goes on from.
        separateEyes(options.camera, image.pixels.data(), pixels, options.width, options.height);
        return frame;
    }
    // 0 tells runPlan to render from frame 1.
    return 0;
}
