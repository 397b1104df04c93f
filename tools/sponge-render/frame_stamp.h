// What a written frame depends on, said in the PNG itself: size, trail filter, camera (the
// fixed path or which flight), its projection and eyes, raw frames, frame number and the program's version. --resume
// reads it back to refuse going on from a frame that another command rendered.
#pragma once

#include <string>

#include "tools/plumbing/image_codec.h"
#include "tools/sponge-render/plan.h"

struct FrameStamp {
    std::string size;     // "WxH"
    std::string filter;   // "cross", "quad", "none"
    std::string camera;   // "fixed path", "free flight", or "flight" and a hash of its keys
    std::string raw;      // "FROM-TO" or "none"
    std::string projection;  // cameraText: "perspective", "fisheye 180", ...
    std::string version;  // the version of sponge-render
    // Beside the settings, not compared: how the frames' start was had when not from frame 1
    // (an exact start's words), and the part of a render they belong to ("K/N").
    std::string start;
    std::string part;
};

// The stamp of the frames a plan renders.
FrameStamp frameStamp(const RenderPlan& plan);

// The PNG text of frame number frame.
ImageText stampText(const FrameStamp& stamp, int frame);

// The value of key in text, or null.
const std::string* stampValue(const ImageText& text, const std::string& key);

// "" when text is the stamp of frame number frame; else what differs, in a few words.
std::string stampDifference(const ImageText& text, const FrameStamp& stamp, int frame);
