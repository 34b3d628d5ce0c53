// Measures how long a program takes from exec until its first top-level window is mapped on the
// X display, then ends it. Prints the time in milliseconds.
//
// Usage: map-timer PROGRAM [ARGUMENT]...

#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

extern char** environ;

namespace {

constexpr int timeoutMilliseconds = 30000;

// Waits for a MapNotify of a direct child of the root window, that is a top-level window.
bool waitForTopLevelMap(Display* display, const std::chrono::steady_clock::time_point deadline)
{
    pollfd connection { ConnectionNumber(display), POLLIN, 0 };
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return true;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&connection, 1, static_cast<int>(left.count())) < 0)
            return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT]...\n", argv[0]);
        return 2;
    }
    // On a loaded machine the server now and then refuses a connection; the clock has not started.
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 1; display == nullptr && attempt < 50; ++attempt) {
        usleep(100000);
        display = XOpenDisplay(nullptr);
    }
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const bool mapped = waitForTopLevelMap(display, start + std::chrono::milliseconds(timeoutMilliseconds));
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!mapped) {
        std::fprintf(stderr, "%s mapped no window\n", argv[1]);
        return 1;
    }
    std::printf("%.1f\n", elapsed.count());
    return 0;
}
