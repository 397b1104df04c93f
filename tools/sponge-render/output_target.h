// What --output asks for: nothing, a still, an image sequence or a video, judged by the
// path's extension and by a frame-number field in its file name.
#pragma once

#include <string>

#include "tools/plumbing/image_codec.h"
#include "tools/sponge-render/video_encodings.h"

enum class OutputKind { None, Still, Sequence, Y4m, Encoded };

struct OutputTarget {
    OutputKind kind = OutputKind::None;
    std::string path;  // with "%%" already turned into "%"; "-" is standard output (Y4m only)
    ImageFormat imageFormat = ImageFormat::Png;  // Still and Sequence
    Container container = Container::Mp4;        // Encoded
    EncoderChoice encoder;                       // Encoded
    // Sequence: file names are prefix + frame number + suffix, the number at least
    // numberWidth characters wide, padded with zeros or spaces as printf would.
    std::string prefix, suffix;
    int numberWidth = 0;
    bool zeroPad = false;

    bool toStandardOutput() const { return path == "-"; }
};

// Reads an --output value. The only printf conversions understood are %d with an
// optional 0 flag and width (%d, %5d, %05d), at most once and only in the file name,
// and %% for a literal percent sign. False with *error on anything else.
bool parseOutputTarget(const std::string& text, OutputTarget* target, std::string* error);

// The file a sequence writes frame number frame to.
std::string sequenceFileName(const OutputTarget& target, int frame);

// The folder a sequence writes its files to ("." for the current one).
std::string sequenceFolder(const OutputTarget& target);

// Is name (a file name in the sequence's folder) a file of the sequence, its number padded
// any way? True with *frame its number and *exact whether the name is the very one
// sequenceFileName gives (padding included).
bool sequenceFrameOf(const OutputTarget& target, const std::string& name, int* frame, bool* exact);

// What a summary says became of frames first..last written to target: "wrote ...", or
// "nothing written" when last < first.
std::string outcomeText(const OutputTarget& target, int first, int last);
