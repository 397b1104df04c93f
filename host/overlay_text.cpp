/*
 * Turns facts about the frame on screen into the overlay's text lines. animationFacts reads an
 * Animation after its last request, and the host adds what only it knows: the measured rate, the
 * pace, its keys and the files it wrote. overlayLines formats all of this into short lines, using
 * addLines to split multi-line key text. cameraInsideMatter casts a ray from the camera and takes
 * a zero distance to mean the camera stands in matter.
 */
#include "host/overlay_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/traverse.h"

const char* const OVERLAY_HINT = "H: the keys, where you are and how fast";

std::string clockSpeedText(double framesPerSecond, int pace) {
    if (pace <= 0) return "as fast as it renders";
    // Each frame shown is one clock step: the clock runs at the rate over the pace.
    if (framesPerSecond >= pace - 0.5) return "1.00x: the intended pace";
    char text[96];
    // For example, 22.2 frames a second at a pace of 60 gives "0.37x: the machine renders 22 of 60
    // frames a second".
    std::snprintf(text, sizeof text, "%.2fx: the machine renders %d of %d frames a second", framesPerSecond / pace,
                  static_cast<int>(std::lround(framesPerSecond)), pace);
    return text;
}

OverlayFacts animationFacts(const Animation& a) {
    OverlayFacts facts;
    facts.frame = a.frame;
    facts.pose = a.pose;
    // A loaded flight takes precedence over free flight when both are set.
    facts.camera = a.flight ? "flight" : a.flying ? "free flight" : "fixed path";
    facts.speedLevel = a.freeFlight.speedLevel;
    // Frame 0 has no pose yet, so no ray is cast before the first request.
    facts.insideMatter = a.frame > 0 && cameraInsideMatter(a.pose);
    facts.flightKeys = a.flyFrom != 0;
    return facts;
}

bool cameraInsideMatter(const CameraPose& pose) {
    // Only the distance along this fixed z-axis ray matters: zero means the ray ends where it
    // starts.
    const float along[3] = {0.0f, 0.0f, 1.0f};
    return traverseRay(pose.position, along, pose.singleAxis).distance == 0.0f;
}

namespace {

// Text's lines, split at its newlines.
void addLines(std::vector<std::string>* lines, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        // When no newline remains, find returns npos and min turns it into the text's end. A
        // trailing newline adds no empty line, but two newlines in a row do add one.
        const size_t end = std::min(text.find('\n', at), text.size());
        lines->push_back(text.substr(at, end - at));
        at = end + 1;
    }
}

}  // namespace

// Lines of at most about 50 characters: the overlay fits a window of 320 pixels and more.
std::vector<std::string> overlayLines(const OverlayFacts& f) {
    std::vector<std::string> lines;
    char text[160];
    std::snprintf(text, sizeof text, "frame %d%s", f.frame, f.raw ? "  raw" : "");
    std::string head = text;
    // The rate and the clock-speed line appear only once a rate has been measured.
    if (f.framesPerSecond > 0.0) {
        std::snprintf(text, sizeof text, "  %.1f fps", f.framesPerSecond);
        head += text;
    }
    lines.push_back(head);
    if (f.framesPerSecond > 0.0) lines.push_back(clockSpeedText(f.framesPerSecond, f.pace));
    std::snprintf(text, sizeof text, "position %.4f %.4f %.4f", f.pose.position[0], f.pose.position[1],
                  f.pose.position[2]);
    lines.push_back(text);
    std::snprintf(text, sizeof text, "angles %.4f %.4f%s", f.pose.angle[0], f.pose.angle[1],
                  f.pose.singleAxis ? "  single-axis" : "");
    lines.push_back(text);
    std::string camera = f.camera;
    if (camera == "free flight") {
        // Speed level n is shown as 2 to the n; for example, level -2 gives 0.25x and level 3
        // gives 8x.
        std::snprintf(text, sizeof text, ", speed level %d (%gx)", f.speedLevel, std::ldexp(1.0, f.speedLevel));
        camera += text;
    }
    lines.push_back(camera);
    if (f.insideMatter) lines.push_back("INSIDE MATTER: Backspace gives the camera back");
    if (!f.lastFile.empty()) lines.push_back("last written: " + f.lastFile);
    if (!f.recording.empty()) lines.push_back("recording to " + f.recording);
    addLines(&lines, f.keys);
    if (f.flightKeys) {
        addLines(&lines, "W S A D Q E fly, arrows or a drag turn\nShift faster, the wheel sets the speed\n"
                         "X single-axis, Backspace the fixed path\n"
                         "K keyframe, 1-9 bookmark, Shift+1-9 go there\n"
                         "a click: mouse look, Esc lets go; gamepads fly");
    }
    return lines;
}
