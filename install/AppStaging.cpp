/*
 * Unpacks the release archive into a fresh staging folder and runs the checks in a fixed order:
 * one application at the top level, its identity and version, its signature, then no running copy.
 * Each check reports failure by throwing, and the local staging folder's destructor then cleans
 * up. Only when all pass does ownership of the folder move to the returned StagedApp, which must
 * outlive the use of the path inside it.
 */
#include "install/AppStaging.h"

#include "base/InstallerError.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "install/BundleVersion.h"
#include "install/InstallTexts.h"
#include "platform/Bundle.h"
#include "platform/PlatformError.h"
#include "release/DesktopRelease.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

std::filesystem::path nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

AppStaging::AppStaging(const Settings& settings, Runner& runner, StatusDisplay& display)
    : settings(settings)
    , runner(runner)
    , display(display)
{
}

StagedApp AppStaging::stageApp(const DesktopRelease& release, const QString& archivePath, const QString& cacheFolder)
{
    display.show(InstallTexts::verifying, InstallTexts::verifyingDetail(release.versionName));
    // Removed with everything in it when a check throws.
    StagingFolder stagingFolder(cacheFolder);
    runner.run(settings.dittoPath, { QStringLiteral("-x"), QStringLiteral("-k"), archivePath, stagingFolder.path() });
    const QString app = selectApp(stagingFolder.path());
    checkIdentity(app, release);
    checkSignature(app);
    // Last, so that the user is asked to quit a running copy only for an application that has
    // passed the other checks.
    checkRunningCopy();
    // The move passes on the folder's name and the duty to remove it; nothing moves on disk, so
    // the path in app stays valid.
    return StagedApp { std::move(stagingFolder), app };
}

// The one top-level entry whose extension is exactly "app"; folders below are not searched.
QString AppStaging::selectApp(const QString& stagingFolder)
{
    QStringList apps;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(nativePath(stagingFolder), error), end; !error && entry != end;
         entry.increment(error)) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry->path().filename().native()));
        // The suffix is what follows the last dot: "A.app" counts, while "A.APP" and "A.app.zip"
        // do not.
        if (QFileInfo(name).suffix() == QLatin1String("app"))
            apps << stagingFolder + QLatin1Char('/') + name;
    }
    // A failed read also ends the loop, so without this test it would pass for a folder with fewer
    // applications.
    if (error)
        throw PlatformError::fromErrno(error.value(), InstallTexts::cannotReadFolder(stagingFolder));
    if (apps.size() != 1)
        throw InstallerError(InstallTexts::bundleMismatch);
    return apps.front();
}

// Case-sensitive and without version arithmetic: 1.2 and 1.2.0 differ.
void AppStaging::checkIdentity(const QString& app, const DesktopRelease& release) const
{
    const std::optional<Bundle> bundle = Bundle::open(app);
    if (!bundle || bundle->bundleIdentifier() != settings.agentBundleIdentifier
        || bundleShortVersion(app) != release.versionName)
        throw InstallerError(InstallTexts::bundleMismatch);
}

void AppStaging::checkSignature(const QString& app)
{
    // codesign checks that the bundle and its nested code are intact and match their signature;
    // spctl then asks whether the system's policy lets it be executed. A failure of either tool
    // leaves through the runner's exception.
    runner.run(settings.codesignPath,
        { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), app });
    runner.run(
        settings.spctlPath, { QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("execute"), app });
}

void AppStaging::checkRunningCopy()
{
    if (!display.checkRunningCopy())
        throw InstallerError(InstallTexts::waitForQuit);
}
