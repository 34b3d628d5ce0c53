#include "platform/CachesFolder.h"

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

#include <QStandardPaths>

QString userCachesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        throw PlatformError(QStringLiteral("找不到用户的缓存文件夹：XDG_CACHE_HOME 和 HOME 都未设置"));
    return folder;
}

QString installerCachesFolder(const QString& installerBundleIdentifier)
{
    const QString folder = userCachesFolder() + QLatin1Char('/') + installerBundleIdentifier;
    createFolder(folder);
    return folder;
}
