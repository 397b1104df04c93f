/*
 * Parses the command line into RenderOptions in two steps. parseOptions registers each option that
 * takes a value with CLI11 as a callback that only stores its text in a map keyed by flag, and
 * binds plain switches straight to their fields; help and version are answered before CLI11 parses
 * anything. readValues then converts the stored texts in one fixed order, whatever their order on
 * the command line, so a check that depends on another option, such as --fov on --camera or
 * --quality on --output, finds that option already read. The first value that does not read ends
 * parsing with a message naming its flag.
 */
#include "tools/sponge-render/options.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "filters/trail_filters.h"
#include "text/decimal.h"
#include "tools/sponge-render/video_encodings.h"

namespace {

// Splits "AxB" / "A-B" at sep into two whole numbers in [lo, hi].
bool parsePair(const std::string& text, char sep, int lo, int hi, int* a, int* b) {
    // Splits at the first sep only: "640x480" gives 640 and 480, while for "1-2-3" the second half
    // handed to parseDecimal is "2-3".
    const size_t at = text.find(sep);
    if (at == std::string::npos) return false;
    return parseDecimal(text.substr(0, at), lo, hi, a) && parseDecimal(text.substr(at + 1), lo, hi, b);
}

// The message shared by the plain whole-number options, e.g. "expected a whole decimal number from
// 1 to 2147483647, got 'x'".
std::string decimalExpected(int lo, int hi, const std::string& text) {
    return "expected a whole decimal number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got '" +
           text + "'";
}

// The values given as text (by flag), each read into its typed place once; "" when all read,
// else the message naming the first that does not.
std::string readValues(const std::map<std::string, std::string>& given, RenderOptions* o) {
    std::string flag, problem;
    // at looks a flag up and, as a side effect, records it in flag, so fail prefixes its message
    // with the flag looked up last; every check therefore calls fail before the next lookup.
    auto at = [&](const char* name) -> const std::string* {
        const auto it = given.find(name);
        flag = name;
        return it == given.end() ? nullptr : &it->second;
    };
    auto fail = [&](const std::string& why) { return flag + ": " + why; };
    if (const std::string* text = at("--filter")) o->filterName = *text;
    // Runs whether or not --filter was given, so the default filterName is also resolved into
    // o->filter here.
    if (!findTrailFilter(o->filterName, &o->filter)) {
        return fail("expected " + trailFilterChoices() + ", got '" + o->filterName + "'");
    }
    if (const std::string* text = at("--size")) {
        if (!parsePair(*text, 'x', 1, LARGEST_SIDE, &o->width, &o->height)) {
            return fail("expected WxH with each side 1 to " + std::to_string(LARGEST_SIDE) + ", got '" + *text + "'");
        }
        // Set only once both sides have read.
        o->sizeGiven = true;
    }
    if (const std::string* text = at("--camera")) {
        // projectionNamed gives null for an unknown name; the projection is set before --fov is
        // read, which depends on it.
        const Projection* projection = projectionNamed(text->c_str());
        if (!projection) return fail("expected " + projectionNames(", ") + ", got '" + *text + "'");
        o->camera.projection = *projection;
    }
    if (const std::string* text = at("--fov")) {
        // Written as a negated range test so that a NaN, which fails every comparison, is refused
        // along with out-of-range numbers.
        if (parseFloat(*text, &o->camera.fov) != FloatRead::Ok || !(o->camera.fov >= MIN_FOV && o->camera.fov <= MAX_FOV)) {
            return fail("expected the fisheye's degrees across its circle, 1 to 360, got '" + *text + "'");
        }
        // Checked after the number reads, so a bad number is reported first; --fov without
        // --camera fisheye is refused here.
        if (o->camera.projection != Projection::Fisheye) return fail("only --camera fisheye has a field of view to set");
    }
    if (const std::string* text = at("--stereo")) {
        const StereoLayout* stereo = stereoNamed(text->c_str());
        if (!stereo) return fail("expected " + stereoNames(", ") + ", got '" + *text + "'");
        o->camera.stereo = *stereo;
    }
    if (const std::string* text = at("--eye-distance")) {
        // The same NaN-refusing form as --fov; the stereo layout read just above must not be None.
        if (parseFloat(*text, &o->camera.eyeDistance) != FloatRead::Ok ||
            !(o->camera.eyeDistance >= 0.0f && o->camera.eyeDistance <= 1.0f)) {
            return fail("expected world units from 0 to 1 (the tunnel is a third of a unit wide), got '" + *text + "'");
        }
        if (o->camera.stereo == StereoLayout::None) return fail("only a stereo frame (--stereo) has two eyes");
    }
    if (const std::string* text = at("--frames")) {
        int n = 0;
        if (!parseDecimal(*text, 1, INT32_MAX, &n)) return fail(decimalExpected(1, INT32_MAX, *text));
        o->frames = n;
    }
    if (const std::string* text = at("--from")) {
        if (!parseDecimal(*text, 1, INT32_MAX, &o->from)) return fail(decimalExpected(1, INT32_MAX, *text));
    }
    if (const std::string* text = at("--raw")) {
        // Both ends from 1 and split at the first '-': "10-20" gives rawFrom 10 and rawTo 20,
        // while "20-10" is refused below. A rawFrom of 0, which frameStamp treats as no raw range,
        // cannot come from here.
        if (!parsePair(*text, '-', 1, INT32_MAX, &o->rawFrom, &o->rawTo)) {
            return fail("expected FROM-TO with whole numbers from 1, got '" + *text + "'");
        }
        if (o->rawFrom > o->rawTo) return fail("FROM must not exceed TO in '" + *text + "'");
    }
    if (const std::string* text = at("--output")) {
        // parseOutputTarget is handed the whole output target, so the --lossless value CLI11 set
        // during parsing is kept aside and put back.
        const bool lossless = o->output.encoder.lossless;  // a flag, set already
        if (!parseOutputTarget(*text, &o->output, &problem)) return fail(problem);
        o->output.encoder.lossless = lossless;
    }
    if (const std::string* text = at("--quality")) {
        // The range of the codec the output names; without a video, the plan says why not.
        const bool video = o->output.kind == OutputKind::Encoded;
        // The bound depends on the output, which is why --output is read first: an Encoded output
        // uses its container's mostQuality, anything else 63.
        const int most = video ? videoEncoding(o->output.container).mostQuality : 63;
        if (!parseDecimal(*text, 0, most, &o->output.encoder.quality)) {
            const std::string codec = video ? " for " + codecAndExtensions(o->output.container) : "";
            return fail("expected a whole decimal number from 0 to " + std::to_string(most) + codec + ", got '" + *text +
                        "'");
        }
    }
    if (const std::string* text = at("--preset")) {
        bool known = false;
        // A linear scan of PRESETS by name; known stays true once a name matches.
        for (int i = 0; i < PRESET_COUNT; ++i) known = known || *text == PRESETS[i].name;
        if (!known) return fail("expected one of x264's presets, ultrafast to placebo, got '" + *text + "'");
        o->output.encoder.preset = *text;
    }
    if (const std::string* text = at("--pace")) {
        int n = 0;
        // 0 is the help's as fast as frames come.
        if (!parseDecimal(*text, 0, 1000, &n)) return fail(decimalExpected(0, 1000, *text));
        o->pace = n;
    }
    // One loop for both file options: each pair holds the flag and where its name goes, and an
    // empty name is refused for either.
    for (const auto& [name, path] : {std::pair{"--flight", &o->flightPath}, std::pair{"--record", &o->recordPath}}) {
        if (const std::string* text = at(name)) {
            if (text->empty()) return fail("expected a file name, got ''");
            *path = *text;
        }
    }
    if (const std::string* text = at("--part")) {
        // K and N from 1 with K at most N: "3/4" gives part 3 of 4 parts, and "5/4" is refused.
        if (!parsePair(*text, '/', 1, INT32_MAX, &o->part, &o->parts) || o->part > o->parts) {
            return fail("expected K/N, the K-th of N parts, 1 <= K <= N, got '" + *text + "'");
        }
    }
    if (const std::string* text = at("--join")) {
        if (!parseOutputTarget(*text, &o->join, &problem)) return fail(problem);
        // Only a PNG sequence is accepted, since the join reads each frame's stamp from its PNG
        // text, one file per frame.
        if (o->join.kind != OutputKind::Sequence || o->join.imageFormat != ImageFormat::Png) {
            return fail("expected the PNG sequence the parts wrote (a %d in the file name), got '" + *text + "'");
        }
    }
    if (const std::string* text = at("--path")) {
        // Exact, case-sensitive match; anything other than "plain" sets Fast.
        if (*text != "plain" && *text != "fast") return fail("expected fast or plain, got '" + *text + "'");
        o->path = *text == "plain" ? RenderPath::Plain : RenderPath::Fast;
    }
    // The empty string means every given value read, which parseOptions turns into Run.
    return "";
}

}  // namespace

// Fills options from switches and read values and puts into *message the help text, a CLI11 error
// or readValues' message; on Version, *message is left untouched.
ParseResult parseOptions(int argc, const char* const* argv, RenderOptions* options, std::string* message) {
    CLI::App app{"Renders frames of the Menger sponge fly-through without a window.", "sponge-render"};
    // The values are taken as text here and read once, below.
    std::map<std::string, std::string> given;
    // Each callback captures its own flag by value, so e.g. --size 640x480 leaves given["--size"]
    // = "640x480".
    auto value = [&](const std::string& flag, const std::string& help) {
        return app.add_option_function<std::string>(flag, [&given, flag](const std::string& text) { given[flag] = text; },
                                                    help);
    };
    value("--filter", "Trail filter: " + trailFilterChoices() + " (default cross)");
    value("--size", "Frame size WxH, each side 1 to " + std::to_string(LARGEST_SIDE) + " (default 240x180)");
    value("--camera",
          "How pixels become eye rays: perspective (the default), fisheye (a dome master: square, the view axis at "
          "the centre, the dome's front at the bottom) or equirect (360 x 180 degrees, 2:1, for headsets and 360-degree "
          "video); without --size, the frame is 180x180 or 360x180 per eye");
    value("--fov", "With --camera fisheye: degrees across the circle, 1 to 360 (default 180)");
    value("--stereo",
          "none (the default), top-bottom or side-by-side: a left and a right eye, each its own picture with its own "
          "trail, sharing the --size frame (left on top, or on the left)");
    value("--eye-distance",
          "With --stereo: world units between the eyes, 0 to 1 (default 0.007, a person's 6.4 cm if the tunnel of a "
          "third of a unit is a 3 m corridor)");
    value("--frames", "Number of the last frame rendered, at least 1 (default 1)");
    value("--raw", "Frames FROM-TO (1-based, inclusive) render raw, as if Space were held");
    value("--from",
          "First frame to write, 1 to --frames (default 1); earlier frames are rendered, unwritten, so the blend "
          "builds as it would");
    CLI::Option* outputOption =
        value("--output",
              "Write to FILE: .png or .ppm for the last frame, or for every frame with a number field "
              "(shots/fly-%05d.png); .y4m, .mp4, .mkv or .webm for a 60 fps video; - for a Y4M stream on standard "
              "output");
    value("--quality", "With a video: the encoder's constant quality (CRF), 0 best to " + qualityRanges());
    value("--preset",
          "With a video: how hard the encoder works, x264's names from ultrafast to placebo (default medium); for "
          "VP9 they pick libvpx's speed alike");
    // Bound straight into output.encoder, which is why readValues carries it across
    // parseOutputTarget.
    app.add_flag("--lossless", options->output.encoder.lossless,
                 "With a .mkv video: FFV1 in RGB, whose decoded frames are the rendered ones exactly (large)");
    app.add_flag("--quiet", options->quiet, "No progress line on standard error (with --window: no frame-rate line)");
    CLI::Option* benchOption =
        app.add_flag("--bench", options->bench,
                     "Render without writing anything and print one line of timings on standard output")
            ->excludes(outputOption);
    // With the exclusion on --bench, any two of --output, --bench and --window together make CLI11
    // throw a parse error, returned as Error.
    app.add_flag("--window", options->window,
                 "Show the frames in a window (the largest whole multiple of the size that fits 80 % of the "
                 "screen) instead of writing them; Escape or closing ends it, Space held shows raw frames, F11 "
                 "toggles fullscreen, F12 writes the frame on screen to sponge-NNNNNNNN.png, H shows an overlay of "
                 "the keys, the camera, the rate and the file written last (never in a frame written); --frames then "
                 "defaults to no limit")
        ->excludes(outputOption)
        ->excludes(benchOption);
    value("--pace",
          "With --window: frames per second, 0 for as fast as they come (default 60, one clock step per frame: the "
          "intended pace)");
    value("--path", "Code path: fast, or plain for the reference (default fast)");
    CLI::Option* flightOption =
        value("--flight",
              "Fly the camera as the flight file FILE says (frame p0 p1 p2 a1 a2 single [raw] per line; frames it "
              "leaves out lie on a smooth curve through those it gives) instead of the fixed path; --frames then "
              "defaults to its last frame and may not pass it");
    value("--record",
          "Write the camera pose of every rendered frame, from the first, and whether it was raw, to the flight "
          "file FILE (--flight renders it again, exactly)");
    app.add_flag("--resume", options->resume,
                 "With an image sequence: go on after the last frame already on disk (whose pixels and "
                 "settings it reads), as if the render had never stopped");
    // The exclusion from --flight is enforced by CLI11 at parse time, not by readValues.
    app.add_flag("--explore", options->explore, std::string("With --window: free flight. ") + EXPLORE_KEYS)
        ->excludes(flightOption);
    value("--part",
          "K/N: render the K-th of N nearly equal ranges of the frames --from to --frames into the image sequence "
          "--output, its start proven exactly (any order, any machine; see --join)");
    value("--join",
          "PATTERN: check the parts of the PNG sequence PATTERN (rendered with these settings and --part), repair "
          "those whose start was not proven, name those to run again; with a video --output, encode the frames");

    app.add_flag("--check", options->check,
                 "Check the options (and read the flight) as for a render, and exit: 0 when they are fine");

    bool version = false;  // answered before parsing, like --help; here for the help text
    app.add_flag("--version", version, "Print the version of sponge-render (and the commit it was built from) and exit");

    // Help and the version wherever they are asked for, also after a mistake.
    for (int i = 1; i < argc; ++i) {
        // Scanned before CLI11 parses, so help is given even when another argument is wrong; help
        // wins when --version also appears.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            *message = app.help();
            return ParseResult::Help;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) return ParseResult::Version;
    }
    // CLI11's parse errors, such as an unknown flag or an excluded pair, end here before
    // readValues runs.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        *message = app.help();
        return ParseResult::Help;
    } catch (const CLI::ParseError& e) {
        *message = e.what();
        return ParseResult::Error;
    }
    *message = readValues(given, options);
    return message->empty() ? ParseResult::Run : ParseResult::Error;
}

// The --explore help text is built from this, so the keys it lists are this same text.
const char* const EXPLORE_KEYS =
    "W and S fly forward and back, A and D to the sides, Q and E down and up; the arrow keys and a mouse drag "
    "turn the view; Shift flies four times faster, the mouse wheel doubles or halves the speed; X toggles the "
    "single-axis phase; Backspace gives the camera back to the fixed path, and any of the others takes it again; K "
    "adds the pose on screen to a keyframe flight (FILE-keys.flight beside --record FILE, else "
    "sponge-keys-NNNNNNNN.flight), a tour for --flight; 1 to 9 store bookmarks, Shift+1 to 9 fly back to them; a "
    "click on the picture turns mouse look on (Escape off); a game controller flies with its left stick, turns with "
    "the right one, flies down and up with the triggers, and A draws raw frames";
