/*
 * Installs a staged application by running the bundled script through osascript, then reads the
 * version back from the target. The script's exit alone is not taken as success: the bundle now at
 * the target must carry the release's version.
 */
#include "install/AppInstallation.h"

#include "InstalledLayout.h"

#include "base/InstallerError.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "install/Administrator.h"
#include "install/BundleVersion.h"
#include "install/InstallCommand.h"
#include "install/InstallTexts.h"
#include "platform/Resources.h"
#include "release/DesktopRelease.h"

QString installTarget(const QString& destination)
{
    const QString name = QString::fromUtf8(installedAppName);
    // The root already ends in the separator; adding another would give "//VelloaMIRVA.app".
    return destination.endsWith(QLatin1Char('/')) ? destination + name : destination + QLatin1Char('/') + name;
}

AppInstallation::AppInstallation(const Settings& settings, Runner& runner, StatusDisplay& display)
    : settings(settings)
    , runner(runner)
    , display(display)
{
}

QString AppInstallation::installApp(const DesktopRelease& release, const StagedApp& staged, const QString& destination)
{
    // Comes before any work on the destination: with an Attempt as the display this is a hand-off
    // that throws Cancelled once called off, so a cancelled attempt ends here and the script never
    // starts.
    display.beginInstalling();
    display.phase(Phase::installApplication);
    display.show(InstallTexts::installing(release.versionName), InstallTexts::authorize);
    const QString script = resourcePath(QStringLiteral("install-macos-application"), QStringLiteral("sh"));
    if (script.isEmpty())
        throw InstallerError(InstallTexts::scriptMissing);
    const QString target = installTarget(destination);
    const QStringList words { QStringLiteral("/bin/bash"), script, staged.app, target, release.versionName,
        QStringLiteral("0") };
    const bool administrator = needsAdministrator(destination, target);
    runner.run(settings.osascriptPath, { QStringLiteral("-e"), appleScriptText(words, administrator) });
    // An empty optional compares unequal to every version, so a target that is missing or does not
    // open fails here too.
    if (bundleShortVersion(target) != release.versionName)
        throw InstallerError(InstallTexts::versionUnconfirmed);
    return target;
}
