#include "base/Runner.h"

#include "base/Cancelled.h"
#include "base/ToolFailed.h"
#include "platform/ChildProcess.h"

#include <QFileInfo>

void Runner::run(const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit)
{
    checkCancelled();

    std::shared_ptr<ChildProcess> process;
    {
        // Registering and launching under one hold of the lock means a cancellation request
        // either comes first (and nothing starts) or finds the process in `child`.
        std::lock_guard guard(lock);
        if (cancelled)
            throw Cancelled();
        process = ChildProcess::launch(path, arguments, fileSizeLimit);
        child = process;
    }

    process->waitUntilExit();
    {
        std::lock_guard guard(lock);
        child.reset();
    }
    const int status = process->reap();

    checkCancelled();
    if (status != 0)
        throw ToolFailed(QFileInfo(path).fileName(), status);
}

void Runner::checkCancelled()
{
    std::lock_guard guard(lock);
    if (cancelled)
        throw Cancelled();
}

void Runner::abandon()
{
    std::lock_guard guard(lock);
    cancelled = true;
    if (child)
        child->kill();
}

void Runner::requestCancellation()
{
    std::lock_guard guard(lock);
    cancelled = true;
    if (child)
        child->terminate();
}
