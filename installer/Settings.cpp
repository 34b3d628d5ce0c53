/*
 * Supplies the build's configured values; they are matched by position, so their order must follow
 * the struct's fields.
 */
#include "installer/Settings.h"

#include "BuildSettings.h"

Settings builtSettings()
{
    return Settings {
        QStringLiteral(MIRVA_RELEASE_SERVICE_BASE_URL),
        QStringLiteral(MIRVA_INSTALLER_BUNDLE_IDENTIFIER),
        QStringLiteral(MIRVA_AGENT_BUNDLE_IDENTIFIER),
        QStringLiteral(MIRVA_CURL_PATH),
    };
}
