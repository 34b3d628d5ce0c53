#include "base/Runner.h"

#include "base/Cancelled.h"
#include "base/ToolFailed.h"
#include "platform/ToolLaunch.h"

#include <QFileInfo>

#include <csignal>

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
        process = std::make_shared<ChildProcess>(launchTool(path, arguments, fileSizeLimit));
        child = process;
    }

    // Reaped here, the tool is still held by its process descriptor: a request that comes before
    // `child` is cleared reaches no other process.
    const int status = process->wait().number;
    {
        std::lock_guard guard(lock);
        child.reset();
    }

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
        child->signal(SIGKILL);
}

void Runner::requestCancellation()
{
    std::lock_guard guard(lock);
    cancelled = true;
    if (child)
        child->signal(SIGTERM);
}
