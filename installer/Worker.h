#pragma once

#include <QString>

class StatusDisplay;
class Runner;
struct Settings;

// One installation attempt, run on its own worker thread. It reports only through `display` and
// starts tools only through `runner`.
class Worker {
public:
    Worker(const Settings& settings, Runner& runner, StatusDisplay& display);

    // Worker thread. Runs the stages in order into `destination`; every error ends the attempt
    // with "安装未完成" and its description. Always ends with the display's final block.
    void installLatest(const QString& destination);

private:
    void runStages(const QString& destination);
    QString prepareCacheFolder() const;

    const Settings& settings;
    Runner& runner;
    StatusDisplay& display;
};
