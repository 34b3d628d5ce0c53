/*
 * Mounts a tmpfs on construction and, if that succeeded, lazily detaches it on destruction, even
 * with files still open.
 */
#include "tests/support/SmallFileSystem.h"

#include <QFile>

#include <sys/mount.h>

SmallFileSystem::SmallFileSystem(const QString& folder, const char* size)
    : folder(QFile::encodeName(folder))
    , mounted(mount("tmpfs", this->folder.constData(), "tmpfs", 0, (QByteArray("size=") + size).constData()) == 0)
{
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted)
        umount2(folder.constData(), MNT_DETACH);
}
