#include "tests/support/ToolStatus.h"

#include "platform/ChildProcess.h"

int toolStatus(const QString& path, const QStringList& arguments)
{
    const auto child = ChildProcess::launch(path, arguments);
    child->waitUntilExit();
    return child->reap();
}
