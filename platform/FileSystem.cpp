#include "platform/FileSystem.h"

#include "platform/PlatformError.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

qint64 fileSize(const QString& path)
{
    struct stat attributes { };
    if (stat(QFile::encodeName(path).constData(), &attributes) != 0)
        throw PlatformError::fromErrno(errno);
    return attributes.st_size;
}

void moveFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw PlatformError::fromErrno(errno);
}

void removeFile(const QString& path) { unlink(QFile::encodeName(path).constData()); }
