// Whole files in, whole buffers out: reading a file into memory with a ceiling on its size,
// and writing every byte to a descriptor.
#pragma once

#include <cstddef>
#include <string>

// The bytes of the file at path. False with *error, in a few words, when it cannot be read or
// is larger than most bytes (a device or a huge file named by mistake is refused, not read).
bool readWholeFile(const std::string& path, long long most, std::string* bytes, std::string* error);

// Writes every byte, riding over short writes and interrupted calls. False with *err set
// to errno on failure (EPIPE when the reader has gone).
bool writeAll(int fd, const void* data, size_t bytes, int* err);
