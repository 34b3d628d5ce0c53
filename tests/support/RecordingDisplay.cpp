/*
 * Each call becomes one line in a list and is forwarded to the display behind, if there is one.
 * Callers on different threads share that list, so access to it goes through the lock.
 */
#include "tests/support/RecordingDisplay.h"

RecordingDisplay::RecordingDisplay(StatusDisplay& display)
    : display(&display)
{
}

void RecordingDisplay::phase(Phase n)
{
    record(QStringLiteral("phase %1").arg(qint64(n)));
    if (display)
        display->phase(n);
}

void RecordingDisplay::show(const QString& title, const QString& detail)
{
    // Both texts go in with one arg call, so a "%2" inside the title stays plain text.
    record(QStringLiteral("show %1 | %2").arg(title, detail));
    if (display)
        display->show(title, detail);
}

void RecordingDisplay::downloadStarted(const QString& partialPath, qint64 totalBytes)
{
    record(QStringLiteral("downloadStarted %1 | %2").arg(partialPath).arg(totalBytes));
    if (display)
        display->downloadStarted(partialPath, totalBytes);
}

void RecordingDisplay::downloadFinished()
{
    record(QStringLiteral("downloadFinished"));
    if (display)
        display->downloadFinished();
}

bool RecordingDisplay::checkRunningCopy()
{
    // Asked before recording, unlike the other reports, because the line contains the answer.
    const bool noCopyRuns = display ? display->checkRunningCopy() : true;
    record(QStringLiteral("checkRunningCopy %1").arg(noCopyRuns ? "none" : "running"));
    return noCopyRuns;
}

void RecordingDisplay::beginInstalling()
{
    record(QStringLiteral("beginInstalling"));
    if (display)
        display->beginInstalling();
}

void RecordingDisplay::complete(const QString& app)
{
    record(QStringLiteral("complete %1").arg(app));
    if (display)
        display->complete(app);
}

void RecordingDisplay::finish()
{
    record(QStringLiteral("finish"));
    if (display)
        display->finish();
}

QStringList RecordingDisplay::reports() const
{
    // The list is copied under the lock, so the caller's copy does not change with later reports.
    std::lock_guard guard(lock);
    return recorded;
}

void RecordingDisplay::record(const QString& report)
{
    // Held only while appending: the real display is called without the lock, so a slow one does
    // not block other threads' reports.
    std::lock_guard guard(lock);
    recorded << report;
}
