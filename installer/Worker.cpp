#include "installer/Worker.h"

#include "base/ErrorDescription.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "base/Texts.h"
#include "install/AppInstallation.h"
#include "install/AppStaging.h"
#include "install/StagingFolder.h"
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
    } catch (...) {
        display.show(Texts::notCompleted, describeCurrentError());
    }
    display.finish();
}

// The staging folder goes when `staged` does: after the completion texts, or before the failure
// end shows its error.
void Worker::runStages(const QString& destination)
{
    const QString cacheFolder = prepareCacheFolder();
    const AcceptedRelease release = latest(cacheFolder, settings, runner);
    PackageDownload::removeOtherArchives(cacheFolder, release);
    display.phase(Phase::downloadAndVerify);
    const QString archive
        = PackageDownload(settings, runner, display).downloadPackage(release, release.packageURL, cacheFolder);
    const StagedApp staged = AppStaging(settings, runner, display).stageApp(release, archive, cacheFolder);
    const QString installed = AppInstallation(settings, runner, display).installApp(release, staged, destination);
    display.complete(installed);
    display.phase(Phase::done);
    removeItem(archive);
    display.show(Texts::installed, Texts::installedDetail(release.versionName));
}

// The folder named after the installer inside the user's cache folder, created when missing, and
// rid of the staging folders that runs quit or killed mid-attempt left there.
QString Worker::prepareCacheFolder() const
{
    const QString folder = installerCachesFolder(settings.installerBundleIdentifier);
    StagingFolder::removeLeftovers(folder);
    return folder;
}
