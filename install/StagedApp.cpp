#include "install/StagedApp.h"

#include <QFile>

#include <filesystem>
#include <system_error>

// remove_all deletes symbolic links themselves and never follows them out of the folder.
void removeStagingFolder(const QString& stagingFolder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(stagingFolder).toStdString()), ignored);
}
