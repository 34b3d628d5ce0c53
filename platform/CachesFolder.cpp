/*
 * Derives the installer's folder from the generic cache location; only installerCachesFolder()
 * creates anything on disk.
 */
#include "platform/CachesFolder.h"

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/PlatformTexts.h"

#include <QStandardPaths>

QString userCachesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Without this check an empty location would put the installer's folder directly under the
    // root.
    if (folder.isEmpty())
        throw PlatformError(PlatformTexts::noCachesFolder);
    return folder;
}

QString installerCachesFolder(const QString& installerBundleIdentifier)
{
    const QString folder = userCachesFolder() + QLatin1Char('/') + installerBundleIdentifier;
    createFolder(folder);
    return folder;
}
