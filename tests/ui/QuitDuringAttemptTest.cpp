#include "base/Runner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Whether the process `pid` is gone or only waits to be reaped.
bool hasEnded(const QString& pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = status.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

TEST(QuitDuringAttempt, EndsTheProcessAndStopsTheRunningToolWithoutWaitingForTheWorker)
{
    QTemporaryDir folder;
    qputenv("XDG_CACHE_HOME", folder.filePath(QStringLiteral("cache")).toUtf8());
    const QString marker = folder.filePath(QStringLiteral("curl.pid"));
    const QString curl = folder.filePath(QStringLiteral("curl"));
    QFile script(curl);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        QStringLiteral("#!/bin/sh\necho $$ > '%1.new' && mv '%1.new' '%1'\nexec sleep 120\n").arg(marker).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The installer, run as its own process, must exit with status 0 instead of crashing or hanging.
    Runner runner;
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/quit-during-attempt-helper");
    EXPECT_NO_THROW(runner.run(helper, { curl, marker }));

    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "the attempt never ran its tool";
    const QString tool = QString::fromLatin1(started.readAll().trimmed());
    QDeadlineTimer deadline(30000); // far less than the tool's two minutes of sleep
    while (!hasEnded(tool) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(hasEnded(tool)) << "the tool was not stopped";
}

} // namespace
