#pragma once

#include "base/StatusDisplay.h"

#include <QStringList>

#include <mutex>

// A StatusDisplay that writes down every report, one line each ("show 正在下载 MIRVA 2.4.1 | …"),
// and passes it on to the real display when it stands in front of one, so that a test sees both
// what was asked and what the window made of it. Callable from any thread.
class RecordingDisplay : public StatusDisplay {
public:
    // Without a display behind it, the running-copy check answers that no copy runs.
    RecordingDisplay() = default;
    explicit RecordingDisplay(StatusDisplay& display);

    void phase(Phase n) override;
    void show(const QString& title, const QString& detail) override;
    void downloadStarted(const QString& partialPath, qint64 totalBytes) override;
    void downloadFinished() override;
    bool checkRunningCopy() override;
    void beginInstalling() override;
    void complete(const QString& app) override;
    void finish() override;

    // The reports so far, in the order they were made.
    QStringList reports() const;

private:
    void record(const QString& report);

    StatusDisplay* display = nullptr; // none: the reports are only written down
    mutable std::mutex lock; // guards `recorded`
    QStringList recorded;
};
