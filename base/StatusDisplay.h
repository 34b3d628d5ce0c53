#pragma once

#include "base/Phase.h"

#include <QString>
#include <QtGlobal>

// What the worker may ask of the window. Every operation may be called from any thread;
// implementations hand the work to the main thread in posting order, so an attempt's texts always
// appear before its final block.
class StatusDisplay {
public:
    virtual ~StatusDisplay() = default;

    // Asynchronous: moves the step strip and heading to phase `n`.
    virtual void phase(Phase n) = 0;

    // Asynchronous: replaces the status and detail lines.
    virtual void show(const QString& title, const QString& detail) = 0;

    // Asynchronous: the bar turns determinate and a 0.3-second poll shows the size of the file at
    // `partialPath` against `totalBytes`.
    virtual void downloadStarted(const QString& partialPath, qint64 totalBytes) = 0;

    // Synchronous: the poll stops and the bar shows 100.
    virtual void downloadFinished() = 0;

    // Synchronous: looks for a running copy of the application; when one runs, shows the
    // running-copy alert and waits until the user has dismissed it. True when no copy runs.
    virtual bool checkRunningCopy() = 0;

    // Synchronous: the installation stage has begun; from now on quitting is refused.
    virtual void beginInstalling() = 0;

    // Synchronous: the completion block, which records the application installed at `app`.
    virtual void complete(const QString& app) = 0;

    // Asynchronous: the final block of the attempt, which gives the controls back.
    virtual void finish() = 0;
};
