#pragma once

#include "base/Runner.h"
#include "installer/Worker.h"

#include <QString>

#include <thread>

class StatusDisplay;
struct Settings;

// One installation attempt: its worker on a thread of its own, and the runner whose cancellation
// belongs to this attempt alone, so that the next attempt starts with none requested.
class Attempt {
public:
    // Main thread. Starts the worker on `destination`; it reports to `display`.
    Attempt(const Settings& settings, StatusDisplay& display, const QString& destination);
    // Main thread. Waits for the worker to end.
    ~Attempt();

    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    // Main thread. Asks the worker to stop and terminates its running tool, if any.
    void cancel();

private:
    Runner runner;
    Worker worker;
    std::thread thread;
};
