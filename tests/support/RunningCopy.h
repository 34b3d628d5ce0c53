#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A copy of the application running from a folder of its own, in a bundle named `bundleName`
// that carries the build's agent identifier. Its executable is a real program (a copy of sleep),
// so the process's executable lies inside the bundle. It runs until stop() or destruction.
class RunningCopy {
public:
    explicit RunningCopy(const QString& bundleName = QStringLiteral("Copy.app"));
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    void stop();

private:
    QTemporaryDir folder;
    QProcess process;
};
