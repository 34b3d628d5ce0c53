#include "installer/Worker.h"

#include "base/InstallerError.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "base/Texts.h"
#include "install/AppInstallation.h"
#include "install/AppStaging.h"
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
    std::optional<StagedApp> staged;
    try {
        runStages(destination, staged);
    } catch (const std::exception& error) {
        if (staged)
            removeStagingFolder(staged->stagingFolder);
        display.show(Texts::notCompleted, describe(error));
    }
    display.finish();
}

// `staged` holds the checked application once its stage has returned, so that the failure end can
// remove its staging folder.
void Worker::runStages(const QString& destination, std::optional<StagedApp>& staged)
{
    const QString cacheFolder = prepareCacheFolder();
    const DesktopRelease release = latest(cacheFolder, settings, runner);
    const QString packageURL = release.archiveURL().value(); // an accepted release always has one
    display.phase(1);
    const QString archive
        = PackageDownload(settings, runner, display).downloadPackage(release, packageURL, cacheFolder);
    staged = AppStaging(settings, runner, display).stageApp(release, archive, cacheFolder);
    const QString installed = AppInstallation(settings, runner, display).installApp(release, *staged, destination);
    display.complete(installed);
    display.phase(3);
    removeItem(archive);
    display.show(QStringLiteral("安装完成"),
        QStringLiteral("MIRVA ") + release.versionName + QStringLiteral(" 已安装到所选位置"));
    removeStagingFolder(staged->stagingFolder);
}

// The folder named after the installer inside the user's cache folder, created when missing.
QString Worker::prepareCacheFolder() const { return installerCachesFolder(settings.installerBundleIdentifier); }
