#include "installer/Destination.h"

#include <QDir>

std::optional<QString> destinationFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed == QLatin1String("/"))
        return std::nullopt;
    return QDir::cleanPath(trimmed);
}
