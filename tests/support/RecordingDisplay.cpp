#include "tests/support/RecordingDisplay.h"

RecordingDisplay::RecordingDisplay(StatusDisplay& display)
    : display(display)
{
}

void RecordingDisplay::phase(qint64 n)
{
    record(QStringLiteral("phase %1").arg(n));
    display.phase(n);
}

void RecordingDisplay::show(const QString& title, const QString& detail)
{
    record(QStringLiteral("show %1 | %2").arg(title, detail));
    display.show(title, detail);
}

void RecordingDisplay::downloadStarted(const QString& partialPath, qint64 totalBytes)
{
    record(QStringLiteral("downloadStarted %1 | %2").arg(partialPath).arg(totalBytes));
    display.downloadStarted(partialPath, totalBytes);
}

void RecordingDisplay::downloadFinished()
{
    record(QStringLiteral("downloadFinished"));
    display.downloadFinished();
}

void RecordingDisplay::finish()
{
    record(QStringLiteral("finish"));
    display.finish();
}

QStringList RecordingDisplay::reports() const
{
    std::lock_guard guard(lock);
    return recorded;
}

void RecordingDisplay::record(const QString& report)
{
    std::lock_guard guard(lock);
    recorded << report;
}
