/*
 * Builds the stamp of what a plan renders, writes it as PNG text pairs, and compares text read
 * back against a stamp. The FIELDS table drives both stampText and stampDifference, so each
 * setting listed there is written and checked the same way. The frame number is written and
 * checked on its own, while start and part are written only when set and never compared.
 */
#include "tools/sponge-render/frame_stamp.h"

#include <cstdint>
#include <cstdio>

#include "flight/flight_file.h"

namespace {

// FNV-1a, 64 bits: enough to tell two flight files apart.
std::string textHash(const std::string& text) {
    // The starting value and multiplier are FNV-1a's 64-bit offset basis and prime; each byte is
    // XORed in before the multiply.
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    char hex[17];
    // Sixteen zero-padded hex digits plus the terminator fill hex exactly.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// One stamped setting: its PNG key, which FrameStamp string it is compared with, and the value
// assumed when an older frame lacks the key.
struct Field {
    const char* key;
    const char* what;  // for the message
    std::string FrameStamp::*member;
    const char* absent;  // what a frame that does not say it was rendered with; null: it must say
};

const Field FIELDS[] = {
    {"sponge:size", "the size", &FrameStamp::size, nullptr},
    {"sponge:filter", "the trail filter", &FrameStamp::filter, nullptr},
    {"sponge:camera", "the camera", &FrameStamp::camera, nullptr},
    // Frames from before there were other projections were all perspective.
    {"sponge:projection", "the projection", &FrameStamp::projection, "perspective"},
    {"sponge:raw", "the raw frames", &FrameStamp::raw, nullptr},
    {"sponge:version", "the version", &FrameStamp::version, nullptr},
};

// The flight as this program writes it: the same flight in other words (CRLF, comments,
// hexadecimal floats) is the same text here.
std::string flightText(const Flight& flight) {
    std::string text;
    for (const FlightKey& key : flight.keys) text += flightLine(key.frame, key.pose, key.raw);
    return text;
}

}  // namespace

FrameStamp frameStamp(const RenderPlan& plan) {
    const RenderOptions& options = plan.options;
    FrameStamp stamp;
    stamp.size = std::to_string(options.width) + "x" + std::to_string(options.height);
    stamp.filter = options.filterName;
    // The hash is of the keys as flightLine writes them, so two flight files that differ only in
    // formatting give the same camera text.
    stamp.camera = options.flightPath.empty() ? "fixed path" : "flight " + textHash(flightText(plan.flight));
    stamp.raw = options.rawFrom == 0 ? "none" : std::to_string(options.rawFrom) + "-" + std::to_string(options.rawTo);
    // Set last, so free flight overrides both the fixed path and a flight.
    if (options.explore) stamp.camera = "free flight";
    stamp.projection = cameraText(options.camera);
    stamp.version = SPONGE_VERSION;
    return stamp;
}

const std::string* stampValue(const ImageText& text, const std::string& key) {
    for (const auto& [k, v] : text) {
        if (k == key) return &v;
    }
    return nullptr;
}

ImageText stampText(const FrameStamp& stamp, int frame) {
    ImageText text;
    for (const Field& f : FIELDS) text.emplace_back(f.key, stamp.*f.member);
    text.emplace_back("sponge:frame", std::to_string(frame));
    // Left out when empty, so a frame not written by --part has no sponge:part.
    if (!stamp.start.empty()) text.emplace_back("sponge:start", stamp.start);
    if (!stamp.part.empty()) text.emplace_back("sponge:part", stamp.part);
    return text;
}

std::string stampDifference(const ImageText& text, const FrameStamp& stamp, int frame) {
    for (const Field& f : FIELDS) {
        const std::string* said = stampValue(text, f.key);
        const std::string absent = f.absent ? f.absent : "";
        // A frame without sponge:projection is compared as if it said "perspective"; a frame
        // without sponge:size gets value null and the message "it does not say the size it was
        // rendered with".
        const std::string* value = said ? said : f.absent ? &absent : nullptr;
        if (value == nullptr) return std::string("it does not say ") + f.what + " it was rendered with";
        if (*value != stamp.*f.member) {
            return std::string("it was rendered with ") + f.what + " '" + *value + "', this command's is '" +
                   stamp.*f.member + "'";
        }
    }
    const std::string* number = stampValue(text, "sponge:frame");
    // A file of frame 7 whose text says 8 gives "it holds frame 8, not 7".
    if (number == nullptr || *number != std::to_string(frame)) {
        return "it holds frame " + (number ? *number : std::string("?")) + ", not " + std::to_string(frame);
    }
    return "";
}
