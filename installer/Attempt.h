#pragma once

#include "base/Runner.h"
#include "base/StatusDisplay.h"
#include "installer/Worker.h"
#include "platform/MainThreadHandOffs.h"

#include <QString>

#include <functional>
#include <thread>

struct Settings;

// One installation attempt: its worker on a thread of its own, with the runner whose cancellation
// belongs to this attempt alone (the next attempt starts with none requested) and the worker's
// waits for the main thread, which the attempt can call off. So the main thread can always end an
// attempt and wait for its worker.
class Attempt : private StatusDisplay {
public:
    // Main thread. Starts the worker on `destination`; it reports to `display`.
    Attempt(const Settings& settings, StatusDisplay& display, const QString& destination);
    // Main thread. Waits for the worker to end: it must have ended, been cancelled, or been told to
    // stop waiting for the main thread.
    ~Attempt() override;

    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    // Main thread. Ends the attempt: its running tool, if any, is terminated, and it no longer
    // waits for the main thread. It ends with "安装已取消", or as it would have, should its last
    // step have been under way.
    void cancel();
    // Main thread, as the installer ends. Ends the attempt as cancel() does, but kills its running
    // tool at once, which may not heed a request to terminate (a stopped one, say).
    void abandon();
    // Main thread. The attempt no longer waits for the main thread, but its running tool goes on
    // (the installation, which must never be interrupted); the next hand-off to the main thread
    // ends the attempt with "安装已取消".
    void stopWaitingForMainThread();

private:
    // The worker's display: `display`, the synchronous calls made through `handOffs`.
    void phase(Phase n) override;
    void show(const QString& title, const QString& detail) override;
    void downloadStarted(const QString& partialPath, qint64 totalBytes) override;
    void downloadFinished() override;
    bool checkRunningCopy() override;
    void beginInstalling() override;
    void complete(const QString& app) override;
    void finish() override;
    // Worker thread. Runs `call` on the main thread; throws Cancelled once called off.
    void handOff(const std::function<void()>& call);

    StatusDisplay& display;
    MainThreadHandOffs handOffs;
    Runner runner;
    Worker worker;
    std::thread thread;
};
