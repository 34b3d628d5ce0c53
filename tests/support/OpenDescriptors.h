#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// How many of this process's descriptors refer to the file at `path`; none while it does not
// exist. A descriptor that closes while the list is read has no target, and must not count then.
inline int descriptorsOpenOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return 0;
    int count = 0;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        count += entry.symLinkTarget() == target;
    return count;
}
