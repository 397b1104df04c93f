/*
 * Reads and writes flight files: lines of a frame number, three position and two angle floats, a
 * single-axis flag and an optional raw flag, giving keys whose frames strictly increase.
 * parseFlight splits text on newlines and hands each line to readFlightLine, which keeps the keys
 * and a line count in a FlightReader; finishFlight then demands at least one key and a fitting
 * curve before moving the keys out. flightText writes lines in the same field order the reader
 * expects.
 */
#include "flight/flight_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "flight/keyframes.h"
#include "text/decimal.h"

namespace {

// Lines hold 7 or 8 fields; only the eighth, raw, may be left out.
constexpr size_t FIELDS = 7;  // and the optional raw flag

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Runs of spaces and tabs separate fields, so leading, trailing or repeated blanks yield no empty
// fields: " 1\t2  3 " gives three.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !isBlank(line[at])) ++at;
        if (at > start) fields.emplace_back(line.substr(start, at - start));
    }
    return fields;
}

// Only the exact texts 0 and 1 pass, so "01" or "true" are rejected.
bool isFlag(const std::string& field) { return field == "0" || field == "1"; }

const char* const FIELD_NAMES[FIELDS] = {"frame", "p0", "p1", "p2", "a1", "a2", "single"};

}  // namespace

bool readFlightLine(FlightReader* reader, std::string_view line, std::string* error) {
    // Counted first, so blank, comment and failing lines all advance it and messages cite 1-based
    // line numbers.
    ++reader->lineNumber;
    auto fail = [&](const std::string& reason) {
        *error = reader->name + ":" + std::to_string(reader->lineNumber) + ": " + reason;
        return false;
    };
    // One trailing carriage return is dropped, so CRLF files read like LF ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (reader->lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a byte-order mark
    // The limit applies after the carriage return and byte-order mark are removed.
    if (line.size() > FLIGHT_LONGEST_LINE) {
        return fail("the line is longer than " + std::to_string(FLIGHT_LONGEST_LINE) + " characters");
    }
    const std::vector<std::string> fields = splitFields(line);
    // Fields are never empty, so fields[0][0] exists; a first field starting with # makes the
    // whole line a comment.
    if (fields.empty() || fields[0][0] == '#') return true;
    if (fields.size() < FIELDS) {
        return fail("the line is cut short: " + std::to_string(fields.size()) + " of the 7 fields "
                    "(frame p0 p1 p2 a1 a2 single)");
    }
    // With nine or more fields, the ninth is the one reported.
    if (fields.size() > FIELDS + 1) return fail("unknown field '" + fields[FIELDS + 1] + "' after the 8 fields");
    FlightKey key{};
    if (!parseDecimal(fields[0], 1, 2147483647, &key.frame)) {
        return fail("frame: expected a whole decimal number from 1 to 2147483647, got '" + fields[0] + "'");
    }
    float* const values[5] = {&key.pose.position[0], &key.pose.position[1], &key.pose.position[2],
                              &key.pose.angle[0], &key.pose.angle[1]};
    // Fields 1 to 5 fill position then angles through the pointer table; the first bad one fails
    // the line and the half-filled key is dropped.
    for (size_t i = 0; i < 5; ++i) {
        const std::string field = std::string(FIELD_NAMES[i + 1]) + ": ";
        switch (parseFloat(fields[i + 1], values[i])) {
            case FloatRead::Ok: break;
            case FloatRead::NotFinite: return fail(field + "'" + fields[i + 1] + "' is not a finite number");
            case FloatRead::OutOfRange:
                return fail(field + "'" + fields[i + 1] + "' is beyond single precision (at most 3.4028235e+38)");
            case FloatRead::NotANumber: return fail(field + "expected a number, got '" + fields[i + 1] + "'");
        }
    }
    if (!isFlag(fields[6])) return fail("single: expected 0 or 1, got '" + fields[6] + "'");
    key.pose.singleAxis = fields[6] == "1" ? 1 : 0;
    // Without the eighth field, raw keeps the value FlightKey{} gave it.
    if (fields.size() > FIELDS) {
        if (!isFlag(fields[FIELDS])) return fail("raw: expected 0 or 1, got '" + fields[FIELDS] + "'");
        key.raw = fields[FIELDS] == "1";
    }
    std::vector<FlightKey>& keys = reader->flight.keys;
    // A rejected line leaves the keys as they were: 10 after 10 is reported as repeated, 5 after
    // 10 as coming after frame 10.
    if (!keys.empty() && key.frame <= keys.back().frame) {
        return fail("frame " + std::to_string(key.frame) +
                    (key.frame == keys.back().frame ? " is repeated"
                                                    : " comes after frame " + std::to_string(keys.back().frame)) +
                    ": frames must increase");
    }
    keys.push_back(key);
    return true;
}

bool finishFlight(FlightReader* reader, Flight* flight, std::string* error) {
    if (reader->flight.keys.empty()) {
        *error = reader->name + ":" + std::to_string(reader->lineNumber > 0 ? reader->lineNumber : 1) +
                 ": the flight holds no poses";
        return false;
    }
    std::string reason;
    if (!flightCurveFits(reader->flight, &reason)) {
        *error = reader->name + ": " + reason;
        return false;
    }
    *flight = std::move(reader->flight);
    return true;
}

bool parseFlight(const std::string& text, const std::string& name, Flight* flight, std::string* error) {
    FlightReader reader;
    reader.name = name;
    size_t at = 0;
    // Text ending in a newline yields no extra empty line, since at then equals the size; "a\n\nb"
    // gives three lines.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (!readFlightLine(&reader, std::string_view(text).substr(at, end - at), error)) return false;
        at = end + 1;
    }
    return finishFlight(&reader, flight, error);
}

// Starts with #, so reading it back skips it as a comment.
std::string flightHeader() { return "# sponge flight: frame p0 p1 p2 a1 a2 single raw\n"; }

bool appendKey(std::vector<FlightKey>* keys, const FlightKey& key) {
    // The same strictly increasing rule as readFlightLine; on a repeated or earlier frame the keys
    // stay unchanged.
    if (!keys->empty() && keys->back().frame >= key.frame) return false;
    keys->push_back(key);
    return true;
}

std::string flightText(const std::vector<FlightKey>& keys) {
    std::string text = flightHeader();
    for (const FlightKey& key : keys) text += flightLine(key.frame, key.pose, key.raw);
    return text;
}

std::string flightLine(int frame, const CameraPose& pose, bool raw) {
    char line[256];
    // Nine significant digits bring a float back unchanged when read; the raw flag is always
    // written, so every line has eight fields.
    std::snprintf(line, sizeof line, "%d %.9g %.9g %.9g %.9g %.9g %d %d\n", frame,
                  static_cast<double>(pose.position[0]), static_cast<double>(pose.position[1]),
                  static_cast<double>(pose.position[2]), static_cast<double>(pose.angle[0]),
                  static_cast<double>(pose.angle[1]), pose.singleAxis != 0 ? 1 : 0, raw ? 1 : 0);
    return line;
}
