/*
 * Combines values fixed at build time with paths worked out from the running executable's folder.
 * The application object must exist before builtSettings() is called, because Qt finds that folder
 * through it.
 */
#include "base/Settings.h"

#include "BuildSettings.h"
#include "InstalledLayout.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// A folder of this installation's layout, from the executable's folder.
QString fromPrograms(std::string_view path)
{
    // cleanPath resolves ".." in the text alone: "/opt/x/bin/../lib" becomes "/opt/x/lib".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QString::fromUtf8(path.data(), qsizetype(path.size())));
}

QString toolPath(const char* configured, const char* name)
{
    const QString path = QString::fromUtf8(configured);
    if (!path.isEmpty())
        return path;
    return fromPrograms(installedLayout::toolsFromPrograms) + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

Settings builtSettings()
{
    // Values are matched to the fields of Settings by position, and all are strings, so two
    // swapped lines would still compile.
    return Settings {
        QStringLiteral(MIRVA_RELEASE_SERVICE_BASE_URL),
        QStringLiteral(MIRVA_INSTALLER_BUNDLE_IDENTIFIER),
        QStringLiteral(MIRVA_AGENT_BUNDLE_IDENTIFIER),
        toolPath(MIRVA_CURL_PATH, "curl"),
        toolPath(MIRVA_DITTO_PATH, "ditto"),
        toolPath(MIRVA_CODESIGN_PATH, "codesign"),
        toolPath(MIRVA_SPCTL_PATH, "spctl"),
        toolPath(MIRVA_OSASCRIPT_PATH, "osascript"),
        MIRVA_RELEASE_RECORDS_SIGNED ? fromPrograms(installedLayout::recordKeysFromPrograms) : QString(),
    };
}
