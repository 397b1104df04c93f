#include "tools/plumbing/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool readWholeFile(const std::string& path, long long most, std::string* bytes, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    std::string read;
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        read.append(chunk, n);
        if (static_cast<long long>(read.size()) > most) {
            std::fclose(file);
            *error = "larger than " + std::to_string(most) + " bytes";
            return false;
        }
    }
    const bool failed = std::ferror(file) != 0;
    const int err = errno;
    std::fclose(file);
    if (failed) {
        *error = std::strerror(err);
        return false;
    }
    *bytes = std::move(read);
    return true;
}

bool writeAll(int fd, const void* data, size_t bytes, int* err) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}
