#pragma once

#include <QString>

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache). Throws PlatformError when the
// system names none.
QString userCachesFolder();
