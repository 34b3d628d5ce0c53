#include "install/AppInstallation.h"

#include "base/InstallerError.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "install/Administrator.h"
#include "install/BundleVersion.h"
#include "install/InstallCommand.h"
#include "platform/Resources.h"
#include "release/DesktopRelease.h"

AppInstallation::AppInstallation(const Settings& settings, Runner& runner, StatusDisplay& display)
    : settings(settings)
    , runner(runner)
    , display(display)
{
}

QString AppInstallation::installApp(const DesktopRelease& release, const StagedApp& staged, const QString& destination)
{
    display.beginInstalling();
    display.phase(2);
    display.show(QStringLiteral("正在安装 MIRVA ") + release.versionName, QStringLiteral("请在系统弹窗中授权安装"));
    const QString script = resourcePath(QStringLiteral("install-macos-application"), QStringLiteral("sh"));
    if (script.isEmpty())
        throw InstallerError(QStringLiteral("安装器缺少安装组件，请重新下载"));
    const QString target = destination + QStringLiteral("/VelloaMIRVA.app");
    const QStringList words { QStringLiteral("/bin/bash"), script, staged.app, target, release.versionName,
        QStringLiteral("0") };
    const bool administrator = needsAdministrator(destination, target);
    runner.run(settings.osascriptPath, { QStringLiteral("-e"), appleScriptText(words, administrator) });
    if (bundleShortVersion(target) != release.versionName)
        throw InstallerError(QStringLiteral("尚未确认目标版本，请重新检查"));
    return target;
}
