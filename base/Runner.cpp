#include "base/Runner.h"

#include "base/InstallerError.h"
#include "base/Texts.h"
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
            throw InstallerError(Texts::cancelled);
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
        throw InstallerError(exitStatusMessage(path, status));
}

void Runner::checkCancelled()
{
    if (isCancelled())
        throw InstallerError(Texts::cancelled);
}

void Runner::requestCancellation()
{
    std::lock_guard guard(lock);
    cancelled = true;
    if (child)
        child->terminate();
}

bool Runner::isCancelled()
{
    std::lock_guard guard(lock);
    return cancelled;
}

QString exitStatusMessage(const QString& path, int status)
{
    return QStringLiteral("操作失败或被取消（%1，退出码 %2）").arg(QFileInfo(path).fileName()).arg(status);
}
