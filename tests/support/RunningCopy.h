#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A copy of the application running from a folder of its own, in a bundle named `bundleName`
// that carries the build's agent identifier. Its executable is a real program (a copy of sleep),
// so the process's executable lies inside the bundle, or a script for /bin/sh, so that the
// process's executable is the interpreter. It runs until stop() or destruction.
class RunningCopy {
public:
    enum class Executable { Program, Script };

    explicit RunningCopy(
        const QString& bundleName = QStringLiteral("Copy.app"), Executable executable = Executable::Program);
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    void stop();

private:
    QTemporaryDir folder;
    QProcess process;
};
