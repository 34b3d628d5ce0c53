#include "install/StagingFolder.h"

#include "base/UuidName.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QRegularExpression>

#include <utility>

void StagingFolder::removeLeftovers(const QString& cacheFolder)
{
    static const QRegularExpression name(QRegularExpression::anchoredPattern(uuidNamePattern()));
    const QDir entries(cacheFolder);
    // QDir::NoSymLinks: a link that carries such a name is no folder of ours.
    for (const QString& entry : entries.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot))
        if (name.match(entry).hasMatch())
            removeItem(entries.filePath(entry));
}

StagingFolder::StagingFolder(const QString& cacheFolder)
    : folder(cacheFolder + QLatin1Char('/') + newUuidName())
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
    std::swap(folder, other.folder);
    return *this;
}
