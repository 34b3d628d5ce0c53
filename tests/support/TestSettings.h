#pragma once

#include "base/Settings.h"

// The build's settings with the release service at `baseURL` and curl at `curlPath`: every other
// tool is this build tree's own.
inline Settings testSettings(const QString& baseURL, const QString& curlPath = QStringLiteral("/usr/bin/curl"))
{
    Settings settings = builtSettings();
    settings.releaseServiceBaseURL = baseURL;
    settings.curlPath = curlPath;
    return settings;
}
