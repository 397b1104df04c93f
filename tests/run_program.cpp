/*
 * Runs a program in its own process group, with chosen limits, user, folder and descriptors, and
 * reads its standard output and error until both are closed, sending signals to the group when
 * conditions on what has arrived hold; it then reports the exit status. runProgram is runSession
 * with only arguments. probeVideo runs ffprobe through the same path, and probeField and
 * numberAfterLast pick values out of such output or a program's messages.
 */
#include "tests/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args) {
    ProgramSession session;
    session.args = args;
    return runSession(path, session);
}

ProgramResult runSession(const std::string& path, const ProgramSession& session) {
    // Index 0 of each pair is the side the tests read, index 1 the side the child writes; with
    // stderrTerminal errFds is a pseudo-terminal's master and slave instead of a pipe.
    int outPipe[2], errFds[2];
    if (pipe(outPipe) != 0) std::abort();
    if (session.stderrTerminal) {
        if (openpty(&errFds[0], &errFds[1], nullptr, nullptr, nullptr) != 0) std::abort();
    } else if (pipe(errFds) != 0) {
        std::abort();
    }

    // Built before fork; the pointers reach into path and session strings, which stay alive until
    // execve.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : session.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : session.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Both child and parent call setpgid, so the group exists whichever runs first; kill(-pid)
        // then reaches the program and any children it starts.
        setpgid(0, 0);
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (session.addressSpaceLimit != 0) {
            const rlimit space = {session.addressSpaceLimit, session.addressSpaceLimit};
            setrlimit(RLIMIT_AS, &space);
        }
        if (session.processLimit != 0) {
            const rlimit processes = {session.processLimit, session.processLimit};
            setrlimit(RLIMIT_NPROC, &processes);
        }
        // Failures while setting up exit with 126, apart from execve's 127.
        if (!session.workingDirectory.empty() && chdir(session.workingDirectory.c_str()) != 0) _exit(126);
        // The group is set first: once setuid gives up root, setgid would no longer be permitted.
        if (session.runAsUser != 0 && (setgid(session.runAsUser) != 0 || setuid(session.runAsUser) != 0)) _exit(126);
        if (session.closeStdout) {
            close(1);
        } else if (!session.stdoutFile.empty()) {
            const int fd = open(session.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
            close(fd);
        } else {
            dup2(outPipe[1], 1);
        }
        dup2(errFds[1], 2);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errFds[0]);
        close(errFds[1]);
        // Set only after the dup2 calls, since dup2 onto a descriptor at or above the limit fails;
        // descriptors already open stay open.
        if (session.descriptorLimit != 0) {
            const rlimit descriptors = {session.descriptorLimit, session.descriptorLimit};
            setrlimit(RLIMIT_NOFILE, &descriptors);
        }
        // The inherited environ is passed unless replaceEnvironment is set.
        execve(path.c_str(), argv.data(), session.replaceEnvironment ? envp.data() : environ);
        _exit(127);
    }
    setpgid(pid, pid);
    // The write ends are closed here so that reads see end of file once the program and its
    // children close theirs.
    close(outPipe[1]);
    close(errFds[1]);

    ProgramResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errFds[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // With no signal configured a step counts as already done, so the loop only watches what is
    // asked of it.
    bool sent = session.signal == 0;
    bool thenSent = session.thenSignal == 0;
    std::chrono::steady_clock::time_point sentAt;
    while (open > 0) {
        // A condition or a second signal pending is looked at every few milliseconds, also
        // while the program writes nothing.
        const bool watching = (!sent && session.sendWhen) || (sent && !thenSent);
        const int waitMs = watching ? 10 : 600000;
        // A safety net against a hung program, far beyond any test's need; not a timing test.
        if (poll(fds, 2, waitMs) == 0 && waitMs == 600000) {
            kill(-pid, SIGKILL);
            ADD_FAILURE() << "program did not finish";
            break;
        }
        // thenWhen, when set, takes precedence over thenAfterMs, which counts from when the first
        // signal was sent.
        if (sent && !thenSent &&
            (session.thenWhen ? session.thenWhen(result.err)
                              : std::chrono::steady_clock::now() - sentAt >= std::chrono::milliseconds(session.thenAfterMs))) {
            kill(-pid, session.thenSignal);
            thenSent = true;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR are read as well, so the read returns 0 or an error and the
            // descriptor is closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // A pseudo-terminal reports the last writer's close as EIO rather than EOF.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        // Checked after the reads, against all standard error received so far.
        if (!sent && session.sendWhen && session.sendWhen(result.err)) {
            kill(-pid, session.signal);
            sent = true;
            sentAt = std::chrono::steady_clock::now();
        }
    }
    for (pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal reports 128 plus its number, as shells do.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Every PATH= entry is dropped and exactly one is appended.
std::vector<std::string> environmentWithPath(const std::string& path) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "PATH=", 5) != 0) env.push_back(*e);
    }
    env.push_back("PATH=" + path);
    return env;
}

std::string probeVideo(const std::string& path) {
    // Started through /usr/bin/env so that ffprobe is looked up on PATH; any non-zero status gives
    // "".
    const ProgramResult r = runProgram("/usr/bin/env", {"ffprobe", "-v", "error", "-count_frames", "-select_streams",
                                                        "v:0", "-show_entries",
                                                        "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames,"
                                                        "color_range,color_space,color_primaries,color_transfer:stream_tags=stereo_mode",
                                                        "-of", "default=noprint_wrappers=1", path});
    return r.status == 0 ? r.out : "";
}

std::string probeField(const std::string& probe, const std::string& key) {
    // The leading newline lets the first line match like the others, so a key is matched only at a
    // line's start. For "width=49\nheight=35" and "height", begin lands past "\nheight=" and the
    // result is "35".
    const std::string text = "\n" + probe;
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const size_t begin = at + key.size() + 2;
    const size_t end = text.find('\n', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// For "frame 3 frame 12/40" and "frame " the last occurrence gives 12; when no digit follows it
// directly the result is -1.
long long numberAfterLast(const std::string& text, const std::string& before) {
    const size_t at = text.rfind(before);
    if (at == std::string::npos) return -1;
    size_t i = at + before.size();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
    return n;
}
