#include "tools/sponge-render/resume.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/decimal.h"
#include "tools/plumbing/image_codec.h"
#include "tools/sponge-render/messages.h"

namespace {

// The frame numbers a sequence's files in its folder carry, between first and last.
std::vector<int> framesOnDisk(const OutputTarget& target, int first, int last) {
    const size_t slash = target.prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.prefix.substr(0, slash + 1);
    const std::string start = slash == std::string::npos ? target.prefix : target.prefix.substr(slash + 1);
    std::vector<int> frames;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return frames;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= start.size() + target.suffix.size() || name.compare(0, start.size(), start) != 0) continue;
        const std::string number = name.substr(start.size(), name.size() - start.size() - target.suffix.size());
        const size_t digits = number.find_first_not_of(' ');  // a %5d pads with blanks
        int n = 0;
        if (digits == std::string::npos || !parseDecimal(number.substr(digits), first, last, &n)) continue;
        // Only the name this run would give the frame, padding and all.
        const std::string path = sequenceFileName(target, n);
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
            frames.push_back(n);
        }
    }
    closedir(dir);
    std::sort(frames.rbegin(), frames.rend());
    return frames;
}

}  // namespace

int resumePoint(const RenderPlan& plan, const FrameStamp& stamp, uint32_t* pixels) {
    const RenderOptions& options = plan.options;
    for (const int frame : framesOnDisk(options.output, options.from, plan.lastFrame)) {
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
        std::copy(image.pixels.begin(), image.pixels.end(), pixels);
        return frame;
    }
    return 0;
}

