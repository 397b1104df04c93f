/*
 * Holds a table of containers, with each one's ffmpeg muxer, encoder and CRF range, and a table of
 * speed presets, and builds ffmpeg command lines from them. Lookups scan the tables in order.
 * encoding() appends the shared tail: stereo tag, colour conversion or lossless FFV1, codec,
 * quality, speed and muxer. ffmpegArguments puts that tail after a raw-video input;
 * ffmpegTrialArguments puts it after a one-frame black source and then swaps the muxer for a null
 * output.
 */
#include "tools/sponge-render/video_encodings.h"

#include "text/file_names.h"

const VideoEncoding VIDEO_ENCODINGS[] = {
    {Container::Mp4, ".mp4", "mp4", "libx264", "H.264", 51, 18},
    {Container::Mkv, ".mkv", "matroska", "libx264", "H.264", 51, 18},
    {Container::Webm, ".webm", "webm", "libvpx-vp9", "VP9", 63, 30},
};
// Derived from the array, so adding a row needs no other change.
const int VIDEO_ENCODING_COUNT = sizeof VIDEO_ENCODINGS / sizeof VIDEO_ENCODINGS[0];

const EncoderPreset PRESETS[] = {
    {"ultrafast", "realtime", "8"}, {"superfast", "realtime", "7"}, {"veryfast", "realtime", "6"},
    {"faster", "good", "5"},        {"fast", "good", "5"},          {"medium", "good", "4"},
    {"slow", "good", "3"},          {"slower", "good", "2"},        {"veryslow", "good", "1"},
    {"placebo", "best", "0"},
};
const int PRESET_COUNT = sizeof PRESETS / sizeof PRESETS[0];

// A container missing from the table falls back to the first row, MP4.
const VideoEncoding& videoEncoding(Container container) {
    for (const VideoEncoding& e : VIDEO_ENCODINGS) {
        if (e.container == container) return e;
    }
    return VIDEO_ENCODINGS[0];
}

// The first row whose extension ends path wins; path is left as endsWith receives it.
bool videoContainerFor(const std::string& path, Container* container) {
    for (const VideoEncoding& e : VIDEO_ENCODINGS) {
        if (endsWith(path, e.extension)) {
            *container = e.container;
            return true;
        }
    }
    return false;
}

std::string codecAndExtensions(Container container) {
    const VideoEncoding& of = videoEncoding(container);
    std::string extensions;
    for (const VideoEncoding& e : VIDEO_ENCODINGS) {
        // Rows are matched by encoder, so H.264 collects both .mp4 and .mkv: "H.264 (.mp4, .mkv)".
        if (std::string(e.codec) == of.codec) extensions += (extensions.empty() ? "" : ", ") + std::string(e.extension);
    }
    return std::string(of.codecName) + " (" + extensions + ")";
}

std::string qualityRanges() {
    std::string text;
    for (int i = 0; i < VIDEO_ENCODING_COUNT; ++i) {
        const VideoEncoding& e = VIDEO_ENCODINGS[i];
        bool first = true;  // of its codec: the others are in its words already
        // Only the first row of a codec is described; later rows with the same codec are already
        // in its extension list.
        for (int j = 0; j < i; ++j) first = first && std::string(VIDEO_ENCODINGS[j].codec) != e.codec;
        if (!first) continue;
        const std::string words = codecAndExtensions(e.container);
        text += (text.empty() ? "" : " or ") + std::to_string(e.mostQuality) + " for " +
                words.substr(0, words.size() - 1) + "; default " + std::to_string(e.defaultQuality) + ")";
    }
    return text;
}

namespace {

// An empty or unknown name falls back to DEFAULT_PRESET; the recursion ends because that name is
// in PRESETS.
const EncoderPreset& presetNamed(const std::string& name) {
    const std::string wanted = name.empty() ? DEFAULT_PRESET : name;
    for (const EncoderPreset& p : PRESETS) {
        if (wanted == p.name) return p;
    }
    return presetNamed(DEFAULT_PRESET);
}

// From the filters on: conversion, encoder, container.
void encoding(Container container, const EncoderChoice& choice, bool stream, std::vector<std::string>* args) {
    // The stereo tag is added only where the video can carry it, which excludes a lossy MP4.
    if (!choice.stereoMode.empty() && videoSaysStereoLayout(container, choice)) {
        args->insert(args->end(), {"-metadata:s:v:0", "stereo_mode=" + choice.stereoMode});
    }
    if (choice.lossless) {
        // FFV1 keeps the 0x00RRGGBB words as they are: no conversion to YUV, no rounding.
        args->insert(args->end(), {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-f", "matroska"});
        return;
    }
    // 4:2:0 needs even sides: an odd one gets a black line. The matrix, range, primaries and
    // transfer are set, not left to defaults, so the encode matches the Y4M output's colours
    // and a player knows it.
    args->insert(args->end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=out_color_matrix=bt601:out_range=tv,"
                                      "format=yuv420p",
                               "-pix_fmt", "yuv420p", "-colorspace", "smpte170m", "-color_range", "tv",
                               "-color_primaries", "smpte170m", "-color_trc", "smpte170m"});
    const VideoEncoding& e = videoEncoding(container);
    // quality -1 takes the container's default: 18 for MP4 and Matroska, 30 for WebM.
    const std::string crf = std::to_string(choice.quality >= 0 ? choice.quality : e.defaultQuality);
    const EncoderPreset& preset = presetNamed(choice.preset);
    args->insert(args->end(), {"-c:v", e.codec, "-crf", crf});
    // VP9 has no x264 presets, so the preset's deadline and cpu-used stand in; -b:v 0 leaves the
    // CRF as the only rate control.
    if (container == Container::Webm) {
        args->insert(args->end(), {"-b:v", "0", "-row-mt", "1", "-deadline", preset.vp9Deadline, "-cpu-used",
                                   preset.vp9Speed});
    } else {
        args->insert(args->end(), {"-preset", preset.name});
    }
    if (container == Container::Mp4) {
        // The index goes at the front, so a shared file starts playing before it has all
        // arrived; a stream gets an index with every fragment instead.
        args->insert(args->end(), {"-movflags", stream ? "frag_keyframe+empty_moov" : "+faststart"});
    }
    // The muxer pair must stay the last two arguments, because ffmpegTrialArguments removes
    // exactly those. The lossless branch also ends with such a pair.
    args->insert(args->end(), {"-f", e.format});
}

}  // namespace

bool videoSaysStereoLayout(Container container, const EncoderChoice& choice) {
    // A lossless video is always Matroska, so only a lossy MP4 lacks the stereo tag.
    return choice.lossless || container != Container::Mp4;
}

std::vector<std::string> ffmpegArguments(Container container, const EncoderChoice& choice, int width, int height,
                                         const std::string& file, bool stream) {
    // Input is raw bgr0 frames from standard input at a fixed 60 per second, with no audio.
    // -nostdin keeps ffmpeg from reading its own commands from that pipe.
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error",
                                     "-f", "rawvideo", "-pix_fmt", "bgr0",
                                     "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                     "-framerate", "60", "-i", "pipe:0", "-an"};
    encoding(container, choice, stream, &args);
    // -y overwrites file without asking.
    args.insert(args.end(), {"-y", file});
    return args;
}

std::vector<std::string> ffmpegTrialArguments(Container container, const EncoderChoice& choice, int width,
                                              int height) {
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi",
                                     "-i", "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) +
                                               ":r=60,format=bgr0",
                                     "-frames:v", "1", "-an"};
    // Both branches of encoding end with -f and a muxer, which the resize below relies on.
    encoding(container, choice, false, &args);
    // Encoded, then dropped: the container's own checks are the only ones left out.
    args.resize(args.size() - 2);  // "-f" and the container
    args.insert(args.end(), {"-f", "null", "-"});
    return args;
}
