// Flights as text: one pose per line, seven or eight fields separated by blanks,
//     frame p0 p1 p2 a1 a2 single [raw]
// the frame number, the camera position, the first and the second view angle, the
// single-axis flag (0 or 1) and, where a recording marks it, whether the frame was drawn raw
// (1: neither blended nor filtered, as with Space held; 0 or left out: blended). Floats are
// written with 9 significant digits, which read back to the same bits; reading also takes
// hexadecimal floats (0x1.8p-3). Lines may end in LF or CRLF; blank lines and lines starting
// with # are skipped. Frames must increase from line to line; a flight may give some frames
// only (keyframes, see keyframes.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "render/camera_pose.h"

struct FlightKey {
    int frame;
    CameraPose pose;
    bool raw = false;  // drawn raw, from this key until the next
};

// At least one key, frames strictly increasing, and between keys a curve that single
// precision can carry.
struct Flight {
    std::vector<FlightKey> keys;
};

// Longer lines are no flight's: eight fields of a few dozen characters at the most.
constexpr size_t FLIGHT_LONGEST_LINE = 1024;

// A flight read a line at a time, so that a file is refused at its first bad line without
// being read further.
struct FlightReader {
    std::string name;  // the file's, for messages
    Flight flight;
    size_t lineNumber = 0;
};

// The next line of the file, without its line end. False with *error, one line naming the file
// and the line ("NAME:LINE: reason"), at a bad one.
bool readFlightLine(FlightReader* reader, std::string_view line, std::string* error);

// After the last line: the flight, or false with *error when it holds no poses or its keys
// are so large that the curve between them leaves single precision.
bool finishFlight(FlightReader* reader, Flight* flight, std::string* error);

// Reads the whole text of the flight file called name, as the two above do.
bool parseFlight(const std::string& text, const std::string& name, Flight* flight, std::string* error);

// The comment line a written flight starts with, newline included.
std::string flightHeader();

// One pose as a line of a flight file, newline included, raw marking a frame drawn raw.
std::string flightLine(int frame, const CameraPose& pose, bool raw);

// Adds key after the last of keys, keeping the frames increasing; false (nothing added) when
// its frame is not after the last one's.
bool appendKey(std::vector<FlightKey>* keys, const FlightKey& key);

// A whole flight file of these keys, header first.
std::string flightText(const std::vector<FlightKey>& keys);
