// A data race put into our own code on purpose, for the ThreadSanitizer build. Its tests pass only
// when ThreadSanitizer reports the race with a frame of this file on top: the suppressions for
// Qt's own threads must leave races in our code visible, also while the real window has drawn
// its logo and icon and Qt's pooled threads have run.
//
// Usage: data-race-probe two-workers|main-thread-block

#include "platform/MainThread.h"
#include "release/DesktopRelease.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Two workers write one record's build number with nothing ordering them.
void twoWorkers(DesktopRelease& release)
{
    std::thread first([&release] { release.buildNumber = 1; });
    std::thread second([&release] { release.buildNumber = 2; });
    first.join();
    second.join();
}

// A worker hands the main thread a block that writes the build number, then writes it too
// without waiting for the block: what a worker that reports a result and keeps using it does.
void mainThreadBlock(DesktopRelease& release)
{
    bool ran = false; // main thread only
    std::thread worker([&release, &ran] {
        postToMainThread([&release, &ran] {
            release.buildNumber = 1;
            ran = true;
        });
        release.buildNumber = 2;
    });
    const bool blockRan = processEventsUntil([&ran] { return ran; });
    worker.join();
    if (!blockRan)
        std::fputs("the main-thread block never ran\n", stderr);
}

struct Scenario {
    const char* name;
    void (*race)(DesktopRelease&);
};

constexpr Scenario scenarios[] = { { "two-workers", twoWorkers }, { "main-thread-block", mainThreadBlock } };

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const auto scenario = std::find_if(std::begin(scenarios), std::end(scenarios),
        [&](const Scenario& candidate) { return argc == 2 && std::strcmp(argv[1], candidate.name) == 0; });
    if (scenario == std::end(scenarios)) {
        std::fputs("usage: data-race-probe two-workers|main-thread-block\n", stderr);
        return 64;
    }

    // The window as the installer shows it; its icon is set once the first frame is out.
    InstallerDelegate delegate(testSettings(QStringLiteral("https://127.0.0.1:9")));
    delegate.applicationDidFinishLaunching();
    if (!processEventsUntil([] { return !QApplication::windowIcon().isNull(); })) {
        std::fputs("the window never got its icon\n", stderr);
        return 1;
    }

    DesktopRelease release;
    scenario->race(release);
    // ThreadSanitizer ends the process at the report, before this line.
    std::fputs("the race went unreported\n", stderr);
    return 1;
}
