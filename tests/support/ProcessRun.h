#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// Runs `command` (program, then its arguments) to its end with `environment` and returns its
// exit code, or -1 when it could not start or ended by a signal. Any thread.
inline int exitCodeOf(
    const QStringList& command, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
