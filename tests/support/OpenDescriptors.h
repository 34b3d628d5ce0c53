#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// How many of this process's descriptors refer to the file at `path`.
inline int descriptorsOpenOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        count += entry.symLinkTarget() == target;
    return count;
}
