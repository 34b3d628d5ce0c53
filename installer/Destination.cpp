#include "installer/Destination.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> destinationFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed == QLatin1String("/"))
        return std::nullopt;
    return QDir::cleanPath(trimmed);
}

QString destinationForChosenFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).fileName().toLower() == QLatin1String("mirva"))
        return clean;
    return clean == QLatin1String("/") ? QStringLiteral("/mirva") : clean + QStringLiteral("/mirva");
}
