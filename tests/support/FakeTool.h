#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// Writes a stand-in tool: a shell script at `path` whose lines after "#!/bin/sh" are `body`,
// executable by its owner. Returns `path`, or an empty string when it could not be written.
inline QString writeFakeTool(const QString& path, const QString& body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body.toUtf8()) < 0)
        return QString();
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A stand-in for curl at `path` that writes its arguments, each ended by a NUL byte, to `log` and
// then runs the real curl with them.
inline QString writeRecordingCurl(const QString& path, const QString& log)
{
    return writeFakeTool(path, QStringLiteral("printf '%s\\0' \"$@\" > '%1'\nexec /usr/bin/curl \"$@\"\n").arg(log));
}

// The arguments a recording tool wrote to `log`, in order.
inline QStringList recordedArguments(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
    arguments.removeLast(); // after the last NUL
    return arguments;
}
