/*
 * Keeps the poses marked in the live view as flight files, one FlightKey list per file turned into
 * text by flightText. keyframesPath picks where K's keyframes go. addKeyframe adds a key and
 * rewrites that whole file. loadBookmarks and storeBookmark read and rewrite the nine-slot
 * bookmarks file, where each key's frame is the bookmark's number.
 */
#include "tools/sponge-render/flight_marks.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "text/file_names.h"
#include "tools/plumbing/atomic_file.h"
#include "tools/plumbing/file_io.h"

namespace {

// Nine lines of a few dozen characters; anything much larger is not a bookmarks file.
constexpr long long BOOKMARKS_LARGEST = 1 << 16;

std::string bookmarksFile() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only an absolute XDG_STATE_HOME or HOME is used; a relative or empty one falls through. With
    // neither, the empty path keeps bookmarks for this session only.
    if (state && state[0] == '/') return std::string(state) + "/sponge/bookmarks.flight";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/sponge/bookmarks.flight";
    return "";
}

}  // namespace

std::string keyframesPath(const std::string& recordPath, int firstFrame) {
    if (!recordPath.empty() && recordPath != "-") {
        const bool flight = endsWith(recordPath, ".flight");
        // The 7 is the length of ".flight". "tour.flight" loses it and gives "tour-keys.flight"; a
        // plain "tour" gives the same name.
        return recordPath.substr(0, recordPath.size() - (flight ? 7 : 0)) + "-keys.flight";
    }
    char name[48];
    // %08d pads to eight digits, so frame 42 gives "sponge-keys-00000042.flight".
    std::snprintf(name, sizeof name, "sponge-keys-%08d.flight", firstFrame);
    return name;
}

bool addKeyframe(std::vector<FlightKey>* keys, int frame, const CameraPose& pose, const std::string& path,
                 std::string* error) {
    // When appendKey reports no key added, nothing is written and the call succeeds.
    if (!appendKey(keys, FlightKey{frame, pose, false})) return true;
    std::string reason;
    if (writeWholeFile(path, flightText(*keys), &reason)) return true;
    *error = "K: cannot write " + ::quoted(path) + ": " + reason;
    return false;
}

Bookmarks loadBookmarks(std::string* error) {
    Bookmarks bookmarks;
    bookmarks.path = bookmarksFile();
    std::error_code missing;
    // A missing file, or one whose existence cannot be checked, gives empty bookmarks and no
    // error.
    if (bookmarks.path.empty() || !std::filesystem::exists(bookmarks.path, missing)) return bookmarks;
    std::string text, reason;
    Flight flight;
    // On a read or parse failure the path is still returned. A later store then replaces the file
    // with only the bookmarks set since.
    if (!readWholeFile(bookmarks.path, BOOKMARKS_LARGEST, &text, &reason)) {
        *error = "bookmarks: cannot read " + ::quoted(bookmarks.path) + ": " + reason;
    } else if (!parseFlight(text, bookmarks.path, &flight, &reason)) {
        *error = "bookmarks: " + reason;
    } else {
        for (const FlightKey& key : flight.keys) {
            // Keys outside 1 to 9 are skipped, so a file edited by hand cannot index past the
            // arrays.
            if (key.frame < 1 || key.frame > BOOKMARK_COUNT) continue;
            bookmarks.set[key.frame - 1] = true;
            bookmarks.pose[key.frame - 1] = key.pose;
        }
    }
    return bookmarks;
}

bool storeBookmark(Bookmarks* bookmarks, int number, const CameraPose& pose, std::string* error) {
    // Precondition: number is 1 to 9, since it indexes the arrays unchecked. The slot is set
    // before any write, so it holds even when the write fails.
    bookmarks->set[number - 1] = true;
    bookmarks->pose[number - 1] = pose;
    if (bookmarks->path.empty()) return true;
    std::vector<FlightKey> keys;
    for (int i = 0; i < BOOKMARK_COUNT; ++i) {
        if (bookmarks->set[i]) keys.push_back(FlightKey{i + 1, bookmarks->pose[i], false});
    }
    std::error_code made;
    // The state folder is created first. If that fails, its error is reported instead of the
    // write's reason.
    std::filesystem::create_directories(std::filesystem::path(bookmarks->path).parent_path(), made);
    std::string reason;
    if (!made && writeWholeFile(bookmarks->path, flightText(keys), &reason)) return true;
    *error = "bookmark " + std::to_string(number) + ": cannot write " + ::quoted(bookmarks->path) + ": " +
             (made ? made.message() : reason);
    return false;
}
