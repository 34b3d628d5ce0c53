#include "tests/support/InstallerProcess.h"

#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

InstallerProcess::InstallerProcess(const QString& baseURL, const QString& curlPath)
    : process(ChildProcess::launch(
        QCoreApplication::applicationDirPath() + QStringLiteral("/installer-process-helper"), { baseURL, curlPath }))
{
}

InstallerProcess::~InstallerProcess()
{
    if (status < 0)
        kill(process->processId(), SIGKILL);
}

pid_t InstallerProcess::processId() const { return process->processId(); }

void InstallerProcess::signal(int signal)
{
    if (status < 0)
        kill(process->processId(), signal);
}

int InstallerProcess::waitForEnd(int timeoutMs)
{
    if (status < 0 && waitForProcessEnd(process->processId(), timeoutMs)) {
        process->waitUntilExit();
        status = process->reap();
    }
    return status;
}

bool processHasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

bool waitForProcessEnd(pid_t pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!processHasEnded(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

QString pidRecordingCurl(const QString& folder)
{
    const QString path = folder + QStringLiteral("/curl");
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1/curl.pid.new' && mv '%1/curl.pid.new' '%1/curl.pid'\n"
                                "exec /usr/bin/curl \"$@\"\n")
                     .arg(folder)
                     .toUtf8());
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

pid_t recordedCurl(const QString& folder)
{
    QFile file(folder + QStringLiteral("/curl.pid"));
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}
