// Poses marked while flying in the live view: keyframes (K), which make a flight file that
// --flight plays as a smooth tour, and bookmarks (1 to 9), which outlive the session.
#pragma once

#include <string>
#include <vector>

#include "flight/flight_file.h"

// Where K's keyframes go: beside the recording ("tour.flight" gives "tour-keys.flight"), or
// without one "sponge-keys-NNNNNNNN.flight" in the current folder, numbered by the frame of
// the first key, as F12 names its PNGs.
std::string keyframesPath(const std::string& recordPath, int firstFrame);

// Adds a keyframe at frame (the first at a frame already kept is the one kept) and writes
// them all to path, whole. False with *error naming the file.
bool addKeyframe(std::vector<FlightKey>* keys, int frame, const CameraPose& pose, const std::string& path,
                 std::string* error);

constexpr int BOOKMARK_COUNT = 9;

struct Bookmarks {
    std::string path;  // where they are kept; "": nowhere (no home folder), for this session only
    bool set[BOOKMARK_COUNT] = {};
    CameraPose pose[BOOKMARK_COUNT] = {};
};

// The bookmarks kept in $XDG_STATE_HOME/sponge/bookmarks.flight (~/.local/state without it),
// a flight file whose frames are the bookmarks' numbers. A file that is missing holds none;
// one that cannot be read is said in *error, and its bookmarks are not used (nor replaced
// until one is stored).
Bookmarks loadBookmarks(std::string* error);

// Bookmark number (1 to 9) is pose from now on; the file is written whole. False with *error
// when it cannot be written: the bookmark still holds for this session.
bool storeBookmark(Bookmarks* bookmarks, int number, const CameraPose& pose, std::string* error);
