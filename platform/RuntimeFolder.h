#pragma once

#include <QString>

// Any thread. The user's runtime folder: $XDG_RUNTIME_DIR when it is a folder of this user's
// that no one else may enter, otherwise such a folder of the user's own in the temporary folder.
// Empty when neither can be had (another user owns the fallback's name).
QString userRuntimeFolder();
