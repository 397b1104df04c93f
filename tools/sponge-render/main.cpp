// sponge-render: the fly-through without a window, frame by frame into files, a video or
// a benchmark line, at the animation's own pace of one clock step per frame; or live in a
// window (--window).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/standard_streams.h"
#include "render/worker_team.h"
#include "sponge_version.h"
#include "text/decimal.h"
#include "tools/sponge-render/join.h"
#include "tools/sponge-render/messages.h"
#include "tools/sponge-render/options.h"
#include "tools/sponge-render/plan.h"
#include "tools/sponge-render/runner.h"
#ifdef SPONGE_WINDOW
#include "host/live_view.h"
#endif

namespace {

// More threads than any machine this runs on has processors; a larger OMP_NUM_THREADS is a
// mistake that would only exhaust memory or the process limit.
constexpr int MOST_THREADS = 1024;

// Lowers a thread count above MOST_THREADS, with a note. LLVM's OpenMP reads OMP_NUM_THREADS
// at the first OpenMP call and aborts on an absurd value, so the variable itself is lowered
// before any; GCC's reads it when loaded, so the count is lowered as well.
void limitThreads() {
    const char* asked = std::getenv("OMP_NUM_THREADS");
    // The count before a comma (a list gives nested regions theirs) or anything else.
    const std::string count = asked ? std::string(asked).substr(0, std::strspn(asked, "0123456789")) : "";
    int n = 0;
    if (!count.empty() && !parseDecimal(count, 0, MOST_THREADS, &n)) {
        printNotice(std::string("OMP_NUM_THREADS asks for ") + asked + " threads; rendering with " +
                    std::to_string(MOST_THREADS));
        setenv("OMP_NUM_THREADS", std::to_string(MOST_THREADS).c_str(), 1);
    }
    capRenderThreads(MOST_THREADS);
}

// The program; its exit status.
int run(int argc, char** argv) {
    const bool outputClosed = openStandardStreams();
    RenderOptions options;
    std::string message;
    switch (parseOptions(argc, argv, &options, &message)) {
        case ParseResult::Help: std::fputs(message.c_str(), stdout); return 0;
        case ParseResult::Version: std::puts("sponge-render " SPONGE_VERSION_TEXT); return 0;
        case ParseResult::Error: printError(message); return 2;
        case ParseResult::Run: break;
    }
    RenderPlan plan;
    if (!makePlan(options, &plan, &message)) {
        printError(message);
        return 2;
    }
    if (options.check) return 0;
    limitThreads();
    if (options.window) {
#ifdef SPONGE_WINDOW
        return runLiveView(plan);
#else
        printError("--window: this sponge-render was built without windows (SPONGE_WINDOW=OFF)");
        return 2;
#endif
    }
    if (options.join.kind != OutputKind::None) return runJoin(plan);
    return runPlan(plan, outputClosed);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A flight too large for the memory there is, say; never an abort.
        printError("not enough memory");
        return 1;
    }
}
