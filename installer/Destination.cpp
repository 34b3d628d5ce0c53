#include "installer/Destination.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// `path` (absolute) without empty and "." components, each ".." resolved against the component
// before it; ".." at the root stays at the root, as the file system itself resolves it.
QString standardized(const QString& path)
{
    QStringList kept;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (component != QLatin1String("."))
            kept.append(component);
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

} // namespace

std::optional<QString> destinationFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed == QLatin1String("/"))
        return std::nullopt;
    return standardized(trimmed);
}

QString destinationForChosenFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).fileName().toLower() == QLatin1String("mirva"))
        return clean;
    return clean == QLatin1String("/") ? QStringLiteral("/mirva") : clean + QStringLiteral("/mirva");
}
