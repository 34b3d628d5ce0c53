/*
 * Ties a staging folder on disk to one owning object: construction creates it, destruction removes
 * it, and an empty name marks an object that owns nothing.
 */
#include "install/StagingFolder.h"

#include "base/CacheLayout.h"
#include "platform/FileSystem.h"

#include <QDir>

#include <utility>

void StagingFolder::removeLeftovers(const QString& cacheFolder)
{
    const QDir entries(cacheFolder);
    // QDir::NoSymLinks: a link that carries such a name is no folder of ours.
    for (const QString& entry : entries.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot))
        if (CacheLayout::isStagingFolderName(entry))
            removeItem(entries.filePath(entry));
}

StagingFolder::StagingFolder(const QString& cacheFolder)
    : folder(cacheFolder + QLatin1Char('/') + CacheLayout::newStagingFolderName())
{
    createFolder(folder);
}

StagingFolder::~StagingFolder()
{
    if (!folder.isEmpty())
        removeItem(folder);
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : folder(std::exchange(other.folder, QString()))
{
}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept
{
    // After the swap the other object holds this one's former folder and removes it when it is
    // destroyed, so neither folder is lost.
    std::swap(folder, other.folder);
    return *this;
}
