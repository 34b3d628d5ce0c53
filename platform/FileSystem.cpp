/*
 * Wraps POSIX calls on paths encoded by QFile::encodeName. Failures become PlatformError built
 * from errno, except that exists() and isPlainFile() answer false and removeItem() reports
 * nothing.
 */
#include "platform/FileSystem.h"

#include "platform/PlatformError.h"
#include "platform/PlatformTexts.h"
#include "platform/TreeRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

qint64 fileSize(const QString& path)
{
    struct stat attributes { };
    if (lstat(QFile::encodeName(path).constData(), &attributes) != 0)
        throw PlatformError::fromErrno(errno, PlatformTexts::cannotReadSize(nameOf(path)));
    return attributes.st_size;
}

bool exists(const QString& path)
{
    struct stat attributes { };
    return lstat(QFile::encodeName(path).constData(), &attributes) == 0;
}

bool isPlainFile(const QString& path)
{
    struct stat attributes { };
    return lstat(QFile::encodeName(path).constData(), &attributes) == 0 && S_ISREG(attributes.st_mode);
}

void moveFile(const QString& from, const QString& to)
{
    // rename() replaces an existing file at the target in one step, but fails when a folder stands
    // there, so PackageDownload::place() clears the name first.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw PlatformError::fromErrno(errno, PlatformTexts::cannotMove(nameOf(from), nameOf(to)));
}

void removeItem(const QString& path) { removeTree(QFile::encodeName(path)); }

qint64 freeSpace(const QString& folder)
{
    struct statvfs system { };
    if (statvfs(QFile::encodeName(folder).constData(), &system) != 0)
        throw PlatformError::fromErrno(errno, PlatformTexts::cannotReadFreeSpace(folder));
    // Blocks are counted in f_frsize units, so 1000 blocks of 4096 give 4096000 bytes.
    return qint64(system.f_bavail) * qint64(system.f_frsize);
}

void createFolder(const QString& path)
{
    QString existing;
    // For "/a/b" the parts are "", "a" and "b", so mkdir() gets "/", "/a/" and "/a/b/" in turn;
    // EEXIST just moves on to the next level.
    for (const QString& component : QDir::cleanPath(path).split(QLatin1Char('/'))) {
        existing += component + QLatin1Char('/');
        if (mkdir(QFile::encodeName(existing).constData(), 0700) != 0 && errno != EEXIST)
            throw PlatformError::fromErrno(errno, PlatformTexts::cannotCreateFolder(path));
    }
    // EEXIST does not prove that a folder is there, so the end result is checked; stat() follows
    // links, which lets a link to a folder pass.
    struct stat attributes { };
    if (stat(QFile::encodeName(path).constData(), &attributes) != 0)
        throw PlatformError::fromErrno(errno, PlatformTexts::cannotCreateFolder(path));
    if (!S_ISDIR(attributes.st_mode))
        throw PlatformError::fromErrno(ENOTDIR, PlatformTexts::cannotCreateFolder(path));
}
