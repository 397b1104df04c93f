/*
 * Turns an --output value into an OutputTarget and then works with a sequence's file names.
 * parseOutputTarget splits the text around its single %d field into prefix, padding and suffix,
 * and picks the kind from the extension. sequenceFileName builds one frame's name from those
 * parts. sequenceFolder and sequenceFrameOf read names back against the same parts, so a name
 * found on disk counts as exact only when it matches the name that would be written. outcomeText
 * words the summary for a target.
 */
#include "tools/sponge-render/output_target.h"

#include <cstdint>

#include "text/decimal.h"
#include "text/file_names.h"

namespace {

// Wider fields only make file names no tool would want; printf's own limit is far beyond.
constexpr int MAX_NUMBER_WIDTH = 12;

}  // namespace

bool parseOutputTarget(const std::string& text, OutputTarget* target, std::string* error) {
    OutputTarget t;
    // A lone - is a Y4M stream on standard output; it is taken before any parsing, so it never
    // meets the extension checks.
    if (text == "-") {
        t.kind = OutputKind::Y4m;
        t.path = text;
        *target = t;
        return true;
    }

    // Split around the one %d field, unescaping %% on the way. The user's text never
    // reaches printf itself, so no conversion can read arguments that are not there.
    std::string plain;
    bool hasField = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            plain += text[i];
            continue;
        }
        // j walks the conversion after this %: an optional 0 flag, then digits, then d.
        size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            plain += '%';
            i = j;
            continue;
        }
        bool zero = false;
        if (j < text.size() && text[j] == '0') {
            zero = true;
            ++j;
        }
        int width = 0;
        // Digits stop being read once width passes 12, so width cannot overflow, and the check
        // below refuses it. For %0123d the loop reads 1, 12, 123 and stops, and 123 fails.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && width <= MAX_NUMBER_WIDTH) {
            width = width * 10 + (text[j] - '0');
            ++j;
        }
        if (j >= text.size() || text[j] != 'd' || width > MAX_NUMBER_WIDTH) {
            *error = "'" + text + "': the frame number field must be %d, %Nd or %0Nd (N up to 12); "
                     "write %% for a percent sign";
            return false;
        }
        if (hasField) {
            *error = "'" + text + "' has more than one frame number field";
            return false;
        }
        // Example: out/f%05d.png gives prefix out/f, zeroPad, width 5, and a suffix .png that is
        // left in plain after the loop.
        hasField = true;
        t.prefix = plain;
        plain.clear();
        t.zeroPad = zero;
        t.numberWidth = width;
        i = j;
    }
    if (hasField) {
        t.suffix = plain;
        // sequenceFolder takes the folder from the prefix alone, so a slash after the field would
        // put the number where it is never looked for.
        if (t.suffix.find('/') != std::string::npos) {
            *error = "'" + text + "': the frame number field belongs in the file name, not a folder";
            return false;
        }
        // The field goes back in as a bare %d so that the extension checks below see the suffix's
        // extension, as in out/f%d.png.
        plain = t.prefix + "%d" + t.suffix;
    }
    t.path = plain;

    if (imageFormatFor(t.path, &t.imageFormat)) {
        t.kind = hasField ? OutputKind::Sequence : OutputKind::Still;
    } else if (endsWith(t.path, ".y4m")) {
        t.kind = OutputKind::Y4m;
    } else if (videoContainerFor(t.path, &t.container)) {
        t.kind = OutputKind::Encoded;
    } else {
        *error = "'" + text + "' must end in .png, .ppm, .y4m, .mp4, .mkv or .webm, or be - for "
                 "a Y4M stream on standard output";
        return false;
    }
    // A field with a video or .y4m extension is refused, since only a sequence names one file per
    // frame.
    if (hasField && t.kind != OutputKind::Sequence) {
        *error = "'" + text + "': a frame number field makes an image sequence, which needs .png or .ppm";
        return false;
    }
    if (hasField) t.path = text;  // for messages; the files are named by sequenceFileName
    *target = t;
    return true;
}

std::string sequenceFileName(const OutputTarget& target, int frame) {
    std::string number = std::to_string(frame);
    if (static_cast<int>(number.size()) < target.numberWidth) {
        // Pads on the left up to numberWidth and leaves wider numbers whole. With width 5, frame
        // 42 gives 00042 with zeroPad and three blanks then 42 without; 123456 stays 123456.
        number.insert(0, target.numberWidth - number.size(), target.zeroPad ? '0' : ' ');
    }
    return target.prefix + number + target.suffix;
}

namespace {

std::string namePrefix(const OutputTarget& target) {
    const size_t slash = target.prefix.rfind('/');
    return slash == std::string::npos ? target.prefix : target.prefix.substr(slash + 1);
}

}  // namespace

std::string sequenceFolder(const OutputTarget& target) {
    const size_t slash = target.prefix.rfind('/');
    // f%d.png gives ., /f%d.png gives /, and a/b/f%d.png gives a/b.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.prefix.substr(0, slash);
}

bool sequenceFrameOf(const OutputTarget& target, const std::string& name, int* frame, bool* exact) {
    const std::string start = namePrefix(target);
    // The name must start with the prefix's file part, end with the suffix, and hold at least one
    // character between them.
    if (name.size() <= start.size() + target.suffix.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - target.suffix.size(), target.suffix.size(), target.suffix) != 0) {
        return false;
    }
    const std::string number = name.substr(start.size(), name.size() - start.size() - target.suffix.size());
    const size_t digits = number.find_first_not_of(' ');  // a %5d pads with blanks
    if (digits == std::string::npos || !parseDecimal(number.substr(digits), 0, INT32_MAX, frame)) return false;
    const std::string given = sequenceFileName(target, *frame);
    *exact = given.size() >= name.size() && given.compare(given.size() - name.size(), name.size(), name) == 0;
    return true;
}

std::string outcomeText(const OutputTarget& target, int first, int last) {
    const std::string name = target.toStandardOutput() ? std::string("standard output") : target.path;
    // The display name is worked out first; a None target says nothing at all, even for an empty
    // range.
    if (target.kind == OutputKind::None) return "";
    if (last < first) return "nothing written";
    switch (target.kind) {
        case OutputKind::None: return "";
        case OutputKind::Still: return "wrote " + name;
        case OutputKind::Sequence:
            return first == last ? "wrote " + sequenceFileName(target, first)
                                 : "wrote " + sequenceFileName(target, first) + " to " +
                                       sequenceFileName(target, last);
        case OutputKind::Y4m:
        case OutputKind::Encoded:
            return "wrote frames " + std::to_string(first) + "-" + std::to_string(last) + " to " + name;
    }
    return "";
}
