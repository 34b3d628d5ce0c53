#include "platform/Resources.h"

#include <QCoreApplication>
#include <QFileInfo>

QString resourcePath(const QString& name, const QString& extension)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/mirva-installer/") + name
        + QLatin1Char('.') + extension;
    const QFileInfo file(path);
    return file.isFile() ? file.canonicalFilePath() : QString();
}
