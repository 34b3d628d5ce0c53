/*
 * Builds the path from the executable's folder, so the working folder does not matter.
 */
#include "platform/Resources.h"

#include "InstalledLayout.h"

#include <QCoreApplication>
#include <QFileInfo>

QString resourcePath(const QString& name, const QString& extension)
{
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QString::fromUtf8(installedLayout::resourcesFromPrograms) + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    const QFileInfo file(path);
    // A folder at that path also gives the empty string.
    return file.isFile() ? file.canonicalFilePath() : QString();
}
