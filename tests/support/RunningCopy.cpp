#include "tests/support/RunningCopy.h"

#include "tests/support/BundleBuilder.h"

#include <QFile>

#include <stdexcept>

namespace {

// A program that runs until it is killed: a copy of sleep, or a script that waits for a line on
// its input, which stays open, without starting a program of its own.
QByteArray executableContent(RunningCopy::Executable executable)
{
    if (executable == RunningCopy::Executable::Script)
        return "#!/bin/sh\nread line\n";
    QFile sleep(QStringLiteral("/bin/sleep"));
    if (!sleep.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /bin/sleep");
    return sleep.readAll();
}

} // namespace

RunningCopy::RunningCopy(const QString& bundleName, Executable executable)
{
    const QString bundle = BundleBuilder(bundleName)
                               .executable(QStringLiteral("agent"), executableContent(executable))
                               .build(folder.path());
    process.start(bundle + QStringLiteral("/Contents/MacOS/agent"), { QStringLiteral("600") });
    if (!process.waitForStarted())
        throw std::runtime_error("cannot start the copy");
}

RunningCopy::~RunningCopy() { stop(); }

void RunningCopy::stop()
{
    process.kill();
    process.waitForFinished();
}
