#include "platform/CachesFolder.h"

#include "platform/PlatformError.h"

#include <QStandardPaths>

QString userCachesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        throw PlatformError("no user cache folder: neither XDG_CACHE_HOME nor HOME is set");
    return folder;
}
