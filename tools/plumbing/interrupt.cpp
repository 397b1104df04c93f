#include "tools/plumbing/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

volatile sig_atomic_t requestedBy = 0;  // the first stopping signal, 0 before one came
int wakeRead = -1, wakeWrite = -1;       // the self-pipe that tells a poll of a stop

// The handler reads these; they are written with the signals blocked (SignalsHeld) or in an
// order that keeps every state the handler can see consistent.
constexpr int TEMPORARY_SLOTS = 4;
char temporaryPath[TEMPORARY_SLOTS][PATH_MAX];
volatile sig_atomic_t temporaryUsed[TEMPORARY_SLOTS] = {};
volatile pid_t child = 0;

// Signals that ask to stop in order.
constexpr int STOPPING[] = {SIGINT, SIGTERM, SIGHUP};

// Signals whose default action ends the program, which therefore end it at once. The
// faults are left to AddressSanitizer's own handlers in the sanitizer build.
constexpr int ENDING[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
                          SIGPWR,  SIGSYS,  SIGTRAP, SIGABRT, SIGSTKFLT,
#ifndef __SANITIZE_ADDRESS__
                          SIGSEGV, SIGBUS,  SIGFPE,  SIGILL
#endif
};

// Async-signal-safe: kill and unlink only.
void cleanUp() {
    if (child > 0) kill(-child, SIGKILL);  // its process group
    for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
        if (temporaryUsed[i]) unlink(temporaryPath[i]);
    }
}

void onStoppingSignal(int sig) {
    if (requestedBy == 0) {
        requestedBy = sig;
        const char byte = 1;
        if (wakeWrite >= 0 && write(wakeWrite, &byte, 1) < 0) {
            // Full or gone: a stop is pending either way.
        }
        return;
    }
    cleanUp();
    _exit(128 + sig);
}

void onEndingSignal(int sig) {
    cleanUp();
    // Then the signal's own end (a core dump for some), which the caller sees as such.
    signal(sig, SIG_DFL);
    raise(sig);
}

void addAll(sigset_t* set) {
    sigemptyset(set);
    for (const int sig : STOPPING) sigaddset(set, sig);
    for (const int sig : ENDING) sigaddset(set, sig);
}

}  // namespace

void installInterruptHandlers() {
    int wake[2];
    if (wakeRead < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = wake[0];
        wakeWrite = wake[1];
    }
    struct sigaction action = {};
    addAll(&action.sa_mask);  // one handler at a time
    // Restarted calls keep a write to a child or a wait for it from failing with EINTR.
    action.sa_flags = SA_RESTART;
    action.sa_handler = onStoppingSignal;
    for (const int sig : STOPPING) sigaction(sig, &action, nullptr);
    action.sa_handler = onEndingSignal;
    for (const int sig : ENDING) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool interruptRequested() { return requestedBy != 0; }

int interruptedStatus() { return 128 + requestedBy; }

int interruptDescriptor() { return wakeRead; }

bool pauseUnlessStopped(int ms) {
    if (interruptRequested()) return false;
    pollfd wake = {wakeRead, POLLIN, 0};
    poll(&wake, wakeRead < 0 ? 0 : 1, ms);
    return !interruptRequested();
}

bool waitReady(int fd, short events, int graceMs) {
    for (;;) {
        pollfd watched[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
        const bool stopping = interruptRequested();
        // Once a stop is asked for, the self-pipe stays readable: only the grace is waited.
        const int n = poll(watched, stopping || wakeRead < 0 ? 1 : 2, stopping ? graceMs : -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (watched[0].revents != 0) return true;
        if (stopping) return false;
    }
}

SignalsHeld::SignalsHeld() {
    sigset_t all;
    addAll(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

bool registerTemporaryFile(const std::string& path) {
    if (path.size() >= PATH_MAX) return false;
    for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
        if (temporaryUsed[i]) continue;
        std::memcpy(temporaryPath[i], path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the path before its flag
        temporaryUsed[i] = 1;
        return true;
    }
    return false;
}

void forgetTemporaryFile(const std::string& path) {
    for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
        if (temporaryUsed[i] && path == temporaryPath[i]) temporaryUsed[i] = 0;
    }
}

void registerChild(pid_t pid) { child = pid; }

void forgetChild() { child = 0; }
