#include "installer/Worker.h"

#include "base/InstallerError.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "base/Texts.h"
#include "package/PackageDownload.h"
#include "platform/CachesFolder.h"
#include "platform/FileSystem.h"
#include "release/LatestRelease.h"

Worker::Worker(const Settings& settings, Runner& runner, StatusDisplay& display)
    : settings(settings)
    , runner(runner)
    , display(display)
{
}

void Worker::installLatest(const QString& destination)
{
    try {
        runStages(destination);
    } catch (const std::exception& error) {
        display.show(Texts::notCompleted, describe(error));
    }
    display.finish();
}

void Worker::runStages(const QString& destination)
{
    Q_UNUSED(destination);
    const QString cacheFolder = prepareCacheFolder();
    const DesktopRelease release = latest(cacheFolder, settings, runner);
    const std::optional<QString> packageURL = release.archiveURL();
    if (!packageURL)
        throw InstallerError(QStringLiteral("Missing package URL"));
    display.phase(1);
    PackageDownload(settings, runner, display).downloadPackage(release, *packageURL, cacheFolder);
    // Unpacking and installing the archive are not part of this build yet; the attempt ends here
    // as a failure rather than pretending to install.
    throw InstallerError(QStringLiteral("安装器缺少安装组件，请重新下载"));
}

// The folder named after the installer inside the user's cache folder, created when missing.
QString Worker::prepareCacheFolder() const
{
    const QString folder = userCachesFolder() + QLatin1Char('/') + settings.installerBundleIdentifier;
    createFolder(folder);
    return folder;
}
