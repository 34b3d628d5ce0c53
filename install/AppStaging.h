#pragma once

#include "install/StagedApp.h"

#include <QString>

class Runner;
class StatusDisplay;
struct DesktopRelease;
struct Settings;

// Turns the verified release archive into an application that is ready to install: unpacks it
// into a staging folder of its own, and accepts only the one top-level application with the
// expected identity and version, a valid signature by a trusted signer, and no copy running.
class AppStaging {
public:
    AppStaging(const Settings& settings, Runner& runner, StatusDisplay& display);

    // Worker thread. Unpacks `archivePath` into a new folder of `cacheFolder` and checks what it
    // holds. Throws InstallerError "安装包应用标识或版本不匹配" for a wrong or missing application,
    // "等待退出 MIRVA 后重试" while a copy runs, the runner's error when a tool fails, and the file
    // system's error; the staging folder is gone whenever it throws.
    StagedApp stageApp(const DesktopRelease& release, const QString& archivePath, const QString& cacheFolder);

private:
    static QString selectApp(const QString& stagingFolder);
    void checkIdentity(const QString& app, const DesktopRelease& release) const;
    void checkSignature(const QString& app);
    void checkRunningCopy();

    const Settings& settings;
    Runner& runner;
    StatusDisplay& display;
};
