#pragma once

#include "install/StagedApp.h"

#include <QString>

class Runner;
class StatusDisplay;
struct DesktopRelease;
struct Settings;

// The path that the application is installed at in `destination` (an absolute, standardized
// folder): "VelloaMIRVA.app" appended as one component, so the root gives "/VelloaMIRVA.app".
QString installTarget(const QString& destination);

// Puts the checked application into the destination folder through the installer's installation
// script, run by osascript's "do shell script", with administrator rights only when this user
// cannot write there, and confirms the installed version.
class AppInstallation {
public:
    AppInstallation(const Settings& settings, Runner& runner, StatusDisplay& display);

    // Worker thread. Installs `staged` as destination/VelloaMIRVA.app and returns that path.
    // Throws InstallerError "安装器缺少安装组件，请重新下载" without the script, the runner's error
    // when osascript fails, and "尚未确认目标版本，请重新检查" when the target does not carry the
    // release's version afterwards.
    QString installApp(const DesktopRelease& release, const StagedApp& staged, const QString& destination);

private:
    const Settings& settings;
    Runner& runner;
    StatusDisplay& display;
};
