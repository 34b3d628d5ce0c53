/*
 * Two ways to run a tool to its end: `toolStatus` leaves the launch to `launchTool` and keeps the
 * resulting number, while `runTool` drives a QProcess to capture standard error, bound memory and
 * give up in time.
 */
#include "tests/support/ToolStatus.h"

#include "platform/ToolLaunch.h"

#include <QProcess>

int toolStatus(const QString& path, const QStringList& arguments)
{
    return launchTool(path, arguments).wait().number;
}

ToolOutcome runTool(const QString& path, const QStringList& arguments, std::optional<rlim_t> addressSpaceLimit)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (addressSpaceLimit) {
        process.setChildProcessModifier([limit = *addressSpaceLimit] {
            // Runs in the child before the tool starts, so the test process keeps its own limit.
            const rlimit bound { limit, limit };
            setrlimit(RLIMIT_AS, &bound);
        });
    }
    process.start();
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Reaps the killed child before the QProcess goes.
        process.waitForFinished();
        return ToolOutcome { -1, QStringLiteral("did not end within two minutes") };
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    return ToolOutcome { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, errors };
}
