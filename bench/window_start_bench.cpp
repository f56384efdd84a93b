// window_start_bench - time from process start to its window on screen.
//
// Starts a program (the editor, or the layer's dialog viewer) again and
// again on the current X display and measures, for each start, the time
// from just before the process is created to the X server's MapNotify of
// its top-level window; prints each time and the median, in milliseconds,
// with the processor time the process used (which a busy machine inflates
// less than the wall-clock time).
//
// Usage: window_start_bench PROGRAM [RUNS [ARGUMENTS...]]   (RUNS: 10)
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the next top-level window to be mapped; false after 10 s.
bool waitForMap(Display* display) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) return true;
        }
        usleep(200);
    }
    return false;
}

struct Start {
    double ms = -1;     // to the window on screen; negative: no window
    double cpuMs = 0;   // processor time of the process, start to end
};

double milliseconds(const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; }

Start startOnce(Display* display, char** command) {
    XSync(display, True);  // forget the events of earlier runs
    const auto begin = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(command[0], command);
        _exit(127);
    }
    const bool mapped = child > 0 && waitForMap(display);
    Start result;
    if (mapped) result.ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    if (child > 0) {
        kill(child, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        result.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    }
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [RUNS [ARGUMENTS...]]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    std::vector<char*> command = {argv[1]};
    for (int i = 3; i < argc; ++i) command.push_back(argv[i]);
    command.push_back(nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_start_bench: cannot open the X display; run it under xvfb-run\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    std::vector<double> times, cpuTimes;
    for (int i = 0; i < runs; ++i) {
        const Start start = startOnce(display, command.data());
        if (start.ms < 0) {
            std::fprintf(stderr, "window_start_bench: %s showed no window within 10 s\n", argv[1]);
            return 1;
        }
        std::printf("start %d: %.1f ms (processor %.1f ms)\n", i + 1, start.ms, start.cpuMs);
        times.push_back(start.ms);
        cpuTimes.push_back(start.cpuMs);
    }
    std::printf("median of %zu starts: %.1f ms (processor %.1f ms)\n", times.size(), median(times), median(cpuTimes));
    XCloseDisplay(display);
    return 0;
}
