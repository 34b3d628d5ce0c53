#include "tests/support/RunningCopy.h"

#include "tests/support/BundleBuilder.h"

#include <QFile>

#include <stdexcept>

RunningCopy::RunningCopy(const QString& bundleName)
{
    QFile sleep(QStringLiteral("/bin/sleep"));
    if (!sleep.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /bin/sleep");
    const QString bundle
        = BundleBuilder(bundleName).executable(QStringLiteral("agent"), sleep.readAll()).build(folder.path());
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
