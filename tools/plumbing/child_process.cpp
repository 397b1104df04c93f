/*
 * Starts a program as a child with a pipe on its standard input and its output and errors caught
 * in an unnamed temporary file, then waits for it and reports how it ended. startChild spawns it
 * in a process group of its own and registers it while signals are held. finish then closes its
 * input, waits on a pidfd and the interrupt descriptor, reaps it with waitpid and closes the log,
 * leaving the ChildProcess with pid -1.
 */
#include "tools/plumbing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/plumbing/interrupt.h"

extern char** environ;

namespace {

// Must be a regular file the user may execute; a folder with execute permission does not count.
bool isExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The last few lines the child wrote, on one line; the reason is usually among them.
std::string lastMessages(FILE* log) {
    std::string text;
    if (log) {
        // The child's writes moved the shared file offset to the end, so the log is rewound to be
        // read from its start.
        std::rewind(log);
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, log)) > 0) text.append(chunk, n);
    }
    // Lines split at '\r' or '\n', with trailing blanks trimmed and empty lines dropped: "a\r\nb
    // \n\nc\nd" gives a, b, c, d, joined as "b / c / d".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    std::string joined;
    for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        if (!joined.empty()) joined += " / ";
        joined += lines[i];
    }
    return joined.empty() ? "no message" : joined;
}

}  // namespace

std::string findOnPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        // An empty entry, as in "/bin::/usr/bin" or a trailing ':', means the current folder; the
        // loop runs while start <= size so that a trailing ':' still yields it.
        const std::string dir = end > start ? path.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

bool startChild(const std::string& program, const std::vector<std::string>& args, ChildProcess* process,
                std::string* error) {
    int fds[2];
    // Both ends close on exec, but the dup2 copy made in the child does not keep that flag. So the
    // child holds only descriptor 0, and closing the parent's write end gives it end of file.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    FILE* log = std::tmpfile();
    if (!log) {
        *error = std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    fcntl(fileno(log), F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(log), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(log), 2);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child leader of a new group whose id is its pid, which is what kill(-pid)
    // in finish reaches.
    posix_spawnattr_setpgroup(&attr, 0);
    // The parent may ignore SIGPIPE to see EPIPE instead; the child starts as usual.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid;
    int rc;
    {
        // A signal that ends the parent at once must find the child registered, to end it too.
        SignalsHeld held;
        rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
        if (rc == 0) registerChild(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
        *error = "cannot start " + program + ": " + std::strerror(rc);
        close(fds[1]);
        std::fclose(log);
        return false;
    }
    // Only the last path component names the program in messages: "/usr/bin/tool" becomes "tool".
    const size_t slash = program.rfind('/');
    process->name = slash == std::string::npos ? program : program.substr(slash + 1);
    process->pid = pid;
    process->input = fds[1];
    process->log = log;
    return true;
}

namespace {

// Waits in poll until the child ends; a stop asked for meanwhile ends the wait (false) when
// stopEnds, or else calls waiting once and goes on waiting. Where the child cannot be watched
// (a kernel without pidfd), true at once: the caller's waitpid waits.
bool waitForEnd(pid_t pid, bool stopEnds, const std::function<void()>& waiting) {
    // A pidfd turns readable when the process ends, so poll can wait on it and on the interrupt
    // descriptor together.
    const int child = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (child < 0) return true;
    bool told = false;
    bool ended = false;
    for (;;) {
        const bool stopping = interruptRequested();
        if (stopping && stopEnds) break;
        pollfd watched[2] = {{child, POLLIN, 0}, {interruptDescriptor(), POLLIN, 0}};
        // After a stop, a child that does not end within a second is said to be waited for.
        const int n = poll(watched, stopping || watched[1].fd < 0 ? 1 : 2, stopping && !told ? 1000 : -1);
        if (n == 0 && waiting) waiting();
        told = told || n == 0;
        // Any other poll error also returns false, and the caller treats that like a stop.
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && watched[0].revents != 0) {
            ended = true;
            break;
        }
    }
    close(child);
    return ended;
}

bool finish(ChildProcess* process, std::string* error, bool stopEnds, const std::function<void()>& waiting) {
    // Closing the input first lets the child read end of file and finish.
    if (process->input >= 0) close(process->input);
    process->input = -1;
    const bool stopped = !waitForEnd(process->pid, stopEnds, waiting);
    if (stopped) kill(-process->pid, SIGKILL);  // the group: what the child started goes too
    int status = 0;
    pid_t got;
    // Reaps the child also when waitForEnd returned at once without a pidfd; interrupted waits are
    // retried.
    do {
        got = waitpid(process->pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    forgetChild();
    process->pid = -1;
    bool ok = !stopped && got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        // A stop gives no log lines; otherwise the child's last lines follow the reason, as in
        // "tool exited with status 2: b / c / d".
        const std::string how = stopped            ? std::string("was ended: a stop was asked for while it ran")
                                : got <= 0          ? std::string("could not be waited for")
                                : WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                                    : "was killed by signal " + std::to_string(WTERMSIG(status));
        *error = process->name + " " + how + (stopped ? "" : ": " + lastMessages(process->log));
    }
    if (process->log) std::fclose(process->log);
    process->log = nullptr;
    return ok;
}

}  // namespace

bool finishChild(ChildProcess* process, std::string* error, const std::function<void()>& waiting) {
    return finish(process, error, false, waiting);
}

bool runChild(const std::string& program, const std::vector<std::string>& args, std::string* error) {
    ChildProcess process;
    if (!startChild(program, args, &process, error)) return false;
    // With stopEnds true, a stop kills the child's whole group; its input is closed before the
    // wait, so it reads end of file at once.
    return finish(&process, error, true, {});
}
