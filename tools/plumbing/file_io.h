// Files in, whole or a line at a time, with a ceiling on their size; every byte of a buffer
// out to a descriptor.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The bytes of the file at path. False with *error, in a few words, when it cannot be read or
// is larger than most bytes (a device or a huge file named by mistake is refused, not read).
bool readWholeFile(const std::string& path, long long most, std::string* bytes, std::string* error);

// Are a and b the same file? "-" is standard output. Files that exist are compared by what
// they are (a link and its target, /dev/stdout and descriptor 1 are one); others by where
// they would be created.
bool sameFile(const std::string& a, const std::string& b);

enum class LinesRead { Done, Stopped, Failed };

// Hands each line of the file at path to line, without its '\n', until line returns false
// (Stopped) or the file ends (Done); a line longer than longest is handed over cut to
// longest + 1 characters, so that line can tell, and what follows it in the line is skipped.
// Failed, with *error in a few words, when the file cannot be read or holds more than most
// bytes. Nothing but the line in hand is held in memory.
LinesRead readLines(const std::string& path, size_t longest, long long most,
                    const std::function<bool(std::string_view)>& line, std::string* error);

// Writes every byte, riding over short writes and interrupted calls. False with *err set
// to errno on failure (EPIPE when the reader has gone), or to EINTR when a stop was asked for
// while a pipe's reader did not read.
bool writeAll(int fd, const void* data, size_t bytes, int* err);
