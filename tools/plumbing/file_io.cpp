/*
 * Reads files whole or line by line under a byte ceiling, tells whether two paths name one file,
 * and writes buffers fully to a descriptor. Both readers take 64 KiB chunks and check the ceiling
 * after each one, so they read at most one chunk past it. writeAll waits through waitReady, so a
 * stop can end a write blocked on a full pipe.
 */
#include "tools/plumbing/file_io.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/plumbing/interrupt.h"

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
        // Checked per chunk: with most = 100, a 150-byte file fails after its first read, and no
        // more than most + 65536 bytes are ever held.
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

namespace {

// What a path names: the file's device and inode where it exists, else the absolute path it
// would be created at.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};

FileIdentity identityOf(const std::string& path) {
    FileIdentity id;
    struct stat st;
    // "-" is looked up through descriptor 1, so it matches whatever standard output is open on.
    if (path == "-" ? fstat(1, &st) == 0 : stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    const size_t slash = path.rfind('/');
    // A name without a slash resolves against the current folder, and one directly under the root
    // against "/".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    // The folder is made absolute with realpath, so "out.png" and "./out.png" compare equal; a
    // folder that cannot be resolved is kept as written.
    id.path = (realpath(folder.c_str(), resolved) ? std::string(resolved) : folder) + "/" +
              (slash == std::string::npos ? path : path.substr(slash + 1));
    return id;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    const FileIdentity x = identityOf(a), y = identityOf(b);
    if (x.exists != y.exists) return false;
    return x.exists ? x.device == y.device && x.inode == y.inode : x.path == y.path;
}

LinesRead readLines(const std::string& path, size_t longest, long long most,
                    const std::function<bool(std::string_view)>& line, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = std::strerror(errno);
        return LinesRead::Failed;
    }
    std::string held;       // the line so far
    bool skipping = false;  // the rest of a line handed over cut
    long long total = 0;
    char chunk[1 << 16];
    LinesRead result = LinesRead::Done;
    size_t n;
    // Records a Stopped result from line and tells both loops whether to go on.
    auto hand = [&](std::string_view text) {
        if (!line(text)) result = LinesRead::Stopped;
        return result == LinesRead::Done;
    };
    while (result == LinesRead::Done && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        total += static_cast<long long>(n);
        // The ceiling counts raw bytes, so lines from earlier chunks may already have been handed
        // over when this fails.
        if (total > most) {
            *error = "larger than " + std::to_string(most) + " bytes";
            result = LinesRead::Failed;
            break;
        }
        for (size_t at = 0; at < n && result == LinesRead::Done;) {
            const char* end = static_cast<const char*>(std::memchr(chunk + at, '\n', n - at));
            const size_t stop = end ? static_cast<size_t>(end - chunk) : n;
            // held never grows past longest + 1. For longest 4, held "abc" and "defgh" up to the
            // newline, the room is 5 - 3 = 2, so held becomes "abcde". Being longer than longest,
            // it is handed over once, and skipping drops the rest up to '\n'.
            if (!skipping) held.append(chunk + at, std::min(stop - at, longest + 1 - std::min(held.size(), longest + 1)));
            at = end ? stop + 1 : n;
            if (!skipping && held.size() > longest) {
                skipping = true;
                if (!hand(held)) break;
            }
            // At each '\n', a line not already handed over cut is handed over whole, and the state
            // is reset for the next line.
            if (end) {
                if (!skipping && !hand(held)) break;
                held.clear();
                skipping = false;
            }
        }
    }
    if (result == LinesRead::Done && std::ferror(file)) {
        *error = std::strerror(errno);
        result = LinesRead::Failed;
    }
    // A last line without a final '\n' is handed over here; an empty file, or one ending in '\n',
    // hands nothing more.
    if (result == LinesRead::Done && !held.empty() && !skipping) hand(held);
    std::fclose(file);
    return result;
}

bool writeAll(int fd, const void* data, size_t bytes, int* err) {
    // A pipe's reader may stop reading; such a write waits in poll, where a stop asked for
    // can end it, and goes a pipe buffer's worth at a time, which poll says will not block.
    struct stat st;
    const bool pipe = fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        if (pipe && !waitReady(fd, POLLOUT)) {
            *err = EINTR;
            return false;
        }
        const ssize_t n = write(fd, p, pipe ? std::min<size_t>(bytes, PIPE_BUF) : bytes);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            *err = errno;
            return false;
        }
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}
