#include "install/Administrator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const QString& path)
{
    struct stat attributes { };
    return stat(QFile::encodeName(path).constData(), &attributes) == 0;
}

// Write permission of the object at `path` itself, for the user the installer runs as.
bool isWritable(const QString& path)
{
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

} // namespace

bool needsAdministrator(const QString& destination, const QString& target)
{
    QString probe = QDir::cleanPath(destination);
    while (!exists(probe) && probe != QLatin1String("/"))
        probe = QFileInfo(probe).path();
    if (!isWritable(probe))
        return true;
    return exists(target) && !isWritable(target);
}
