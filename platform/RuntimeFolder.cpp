#include "platform/RuntimeFolder.h"

#include <QStandardPaths>

// Qt checks the folder's owner and its mode 0700, creates the fallback with that mode, and tells
// on standard error when it falls back.
QString userRuntimeFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }
