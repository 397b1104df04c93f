// Every video sponge-render has ffmpeg encode, in one table: which container an extension
// names, the codec it holds, the range and default of its quality (CRF), the speed presets and
// what each means for VP9, and the ffmpeg command lines that follow from a choice.
#pragma once

#include <string>
#include <vector>

enum class Container { Mp4, Mkv, Webm };

struct VideoEncoding {
    Container container;
    const char* extension;  // ".mp4", ...
    const char* format;     // ffmpeg's muxer
    const char* codec;      // ffmpeg's encoder
    const char* codecName;  // for messages: "H.264", "VP9"
    int mostQuality;        // the CRF runs from 0 (best) to this
    int defaultQuality;
};

extern const VideoEncoding VIDEO_ENCODINGS[];
extern const int VIDEO_ENCODING_COUNT;

// The encoding of container.
const VideoEncoding& videoEncoding(Container container);

// The container path's extension names (in any case), false if none.
bool videoContainerFor(const std::string& path, Container* container);

// "H.264 (.mp4, .mkv)": the codec of container and every extension that holds it.
std::string codecAndExtensions(Container container);

// The quality ranges and defaults of every codec, for the help text: "51 for H.264 (.mp4,
// .mkv; default 18) or 63 for VP9 (.webm; default 30)".
std::string qualityRanges();

// x264's speed presets, fastest first, and libvpx's deadline and speed for each, so that a
// preset asks VP9 for a comparable trade.
struct EncoderPreset {
    const char* name;
    const char* vp9Deadline;
    const char* vp9Speed;  // cpu-used
};
extern const EncoderPreset PRESETS[];
extern const int PRESET_COUNT;
constexpr const char* DEFAULT_PRESET = "medium";

// How ffmpeg encodes: quality and speed, or, lossless, FFV1 in RGB (Matroska only), whose
// decoded frames are the rendered ones exactly.
struct EncoderChoice {
    int quality = -1;    // the CRF; -1: the encoding's default
    std::string preset;  // one of PRESETS; "": DEFAULT_PRESET
    bool lossless = false;
    // The stereo layout Matroska and WebM record ("top_bottom", "left_right"), so that players
    // show each eye to its own; "": one picture. An MP4 cannot be told here.
    std::string stereoMode;
};

// The video says which eye is where (Matroska's and WebM's stereo mode; a lossless video is
// Matroska): an MP4 cannot be told by the ffmpeg here.
bool videoSaysStereoLayout(Container container, const EncoderChoice& choice);

// The ffmpeg arguments that encode raw 0x00RRGGBB frames of width x height from standard input
// into file (named by the caller, not by its extension, which may be a temporary one's). A
// stream (a FIFO, a device) cannot be seeked back into, so an mp4 is then written in fragments.
std::vector<std::string> ffmpegArguments(Container container, const EncoderChoice& choice, int width, int height,
                                         const std::string& file, bool stream = false);

// The arguments of a trial encode of one black frame of width x height with the same encoder,
// written nowhere: what ffmpeg would refuse (a size, a missing encoder) it refuses here, before
// the first frame is rendered.
std::vector<std::string> ffmpegTrialArguments(Container container, const EncoderChoice& choice, int width,
                                              int height);
