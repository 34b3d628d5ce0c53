/*
 * Generates small /bin/sh scripts out of line-producing helpers and writes them as executable
 * files. Recording scripts store their arguments or process id in a file beside the test's data,
 * and the reading functions turn those files back into lists or ids. Writer and reader share only
 * the file format and the path, so both sides must change together.
 */
#include "tests/support/FakeTool.h"

#include "install/InstallCommand.h"

#include <QFile>

namespace {

// Writes the script's process id to `path`.pid, renamed into place so that a reader never sees
// half a number.
QString recordPidLines(const QString& path)
{
    const QString pidFile = path + QStringLiteral(".pid");
    const QString partial = pidFile + QStringLiteral(".new");
    // $$ is the shell's own id. It stays valid for the real tool only when the script later uses
    // exec, which replaces the shell within the same process.
    return QStringLiteral("echo $$ > %1 && mv %1 %2\n").arg(shellQuoted(partial), shellQuoted(pidFile));
}

// Runs `tool` with the script's arguments.
QString runLines(const QString& tool) { return shellQuoted(tool) + QStringLiteral(" \"$@\"\n"); }

// The real curl in the script's place.
QString execCurlLines() { return QStringLiteral("exec ") + runLines(QStringLiteral("/usr/bin/curl")); }

} // namespace

QString writeFakeTool(const QString& path, const QString& body, RunBy runBy)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body.toUtf8()) < 0)
        return QString();
    // Closed before anyone runs it: this flushes the text, and Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    // Mode 0700 for the owner alone; the bits added for everyone make it 0755.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (runBy == RunBy::everyone)
        permissions |= QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    return script.setPermissions(permissions) ? path : QString();
}

QString recordArgumentsLines(const QString& log)
{
    // A loop rather than printf with "$@", which would record one empty argument for none.
    return QStringLiteral("for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > ") + shellQuoted(log)
        + QLatin1Char('\n');
}

QString writeRecordingTool(const QString& path, const QString& log)
{
    return writeFakeTool(path, recordArgumentsLines(log));
}

QString writeRecordingCurl(const QString& path, const QString& log)
{
    return writeFakeTool(path, recordArgumentsLines(log) + execCurlLines());
}

QStringList recordedArguments(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray& argument : file.readAll().split('\0'))
        arguments.append(QString::fromUtf8(argument));
    // Two arguments a and b are stored as "a\0b\0", which splits into "a", "b" and "". An empty
    // log splits into one empty piece, so dropping the last piece also gives the right answer for
    // no arguments.
    arguments.removeLast(); // after the last argument's terminator
    return arguments;
}

QString pidRecordingCurl(const QString& folder)
{
    const QString path = folder + QStringLiteral("/curl");
    return writeFakeTool(path, recordPidLines(path) + execCurlLines(), RunBy::everyone);
}

pid_t recordedCurl(const QString& folder) { return recordedTool(folder, QStringLiteral("curl")); }

QString heldTool(const QString& folder, const QString& name, const QString& realPath, Hold hold)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QString holdHere = recordPidLines(path) + QStringLiteral("kill -STOP $$\n");
    // Before the run, exec keeps the recorded id for the real tool. After the run, the shell is
    // still the recorded process, and it saves $? at once because the pid and kill lines would
    // overwrite it.
    return writeFakeTool(path,
        hold == Hold::beforeRun
            ? holdHere + QStringLiteral("exec ") + runLines(realPath)
            : runLines(realPath) + QStringLiteral("status=$?\n") + holdHere + QStringLiteral("exit $status\n"),
        RunBy::everyone);
}

pid_t recordedTool(const QString& folder, const QString& name)
{
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".pid"));
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}
