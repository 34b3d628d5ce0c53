#include "install/StagedApp.h"

#include "platform/FileSystem.h"

void removeStagingFolder(const QString& stagingFolder) { removeItem(stagingFolder); }
