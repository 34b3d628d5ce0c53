#pragma once

#include <QString>

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache). Throws PlatformError when the
// system names none.
QString userCachesFolder();

// The folder named after the installer (its bundle identifier) inside the user's cache folder,
// created when missing: the attempts' answers, downloads and staging folders live there.
QString installerCachesFolder(const QString& installerBundleIdentifier);
