#include "package/PackageDownload.h"

#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "package/Verification.h"
#include "platform/FileSystem.h"
#include "release/DesktopRelease.h"

#include <exception>

namespace {

// The archive is named after its digest, so that files of other releases never collide with it.
QString archiveFileName(const QString& packageHash) { return packageHash.toLower() + QStringLiteral(".zip"); }

} // namespace

PackageDownload::PackageDownload(const Settings& settings, Runner& runner, StatusDisplay& display)
    : settings(settings)
    , runner(runner)
    , display(display)
{
}

QString PackageDownload::downloadPackage(
    const DesktopRelease& release, const QString& packageURL, const QString& cacheFolder)
{
    const QString archivePath = cacheFolder + QLatin1Char('/') + archiveFileName(release.packageHash);
    if (!isVerified(archivePath, release)) {
        const QString partialPath = archivePath + QStringLiteral(".partial");
        display.show(
            QStringLiteral("正在下载 MIRVA ") + release.versionName, QStringLiteral("从 CDN 下载，网络中断后可继续"));
        display.downloadStarted(partialPath, release.packageSize);
        transfer(partialPath, packageURL);
        verifyDownload(partialPath, release);
        place(partialPath, archivePath);
    }
    display.downloadFinished();
    return archivePath;
}

// Whatever keeps an existing archive from passing (missing, damaged, unreadable) only means that
// it has to be fetched again.
bool PackageDownload::isVerified(const QString& path, const DesktopRelease& release)
{
    try {
        verify(path, release, runner);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The first transfer continues a partial file left by an earlier attempt. When it fails, the
// partial file may be what is wrong, so the one retry starts afresh from byte 0.
void PackageDownload::transfer(const QString& partialPath, const QString& packageURL)
{
    try {
        runCurl(partialPath, packageURL);
    } catch (const std::exception&) {
        runner.checkCancelled();
        removeFile(partialPath);
        runCurl(partialPath, packageURL);
    }
}

void PackageDownload::runCurl(const QString& partialPath, const QString& packageURL)
{
    runner.run(settings.curlPath,
        { QStringLiteral("--fail"), QStringLiteral("--silent"), QStringLiteral("--show-error"),
            QStringLiteral("--location"), QStringLiteral("--proto"), QStringLiteral("=https"),
            QStringLiteral("--proto-redir"), QStringLiteral("=https"), QStringLiteral("--connect-timeout"),
            QStringLiteral("30"), QStringLiteral("--speed-limit"), QStringLiteral("1024"),
            QStringLiteral("--speed-time"), QStringLiteral("60"), QStringLiteral("--retry"), QStringLiteral("2"),
            QStringLiteral("--continue-at"), QStringLiteral("-"), QStringLiteral("--output"), partialPath,
            packageURL });
}

// A partial file that fails cannot become right by continuing it, so it goes. One whose check was
// only cancelled stays: the user was told that the next start continues the download.
void PackageDownload::verifyDownload(const QString& partialPath, const DesktopRelease& release)
{
    try {
        verify(partialPath, release, runner);
    } catch (const std::exception&) {
        if (!runner.isCancelled())
            removeFile(partialPath);
        throw;
    }
}

void PackageDownload::place(const QString& partialPath, const QString& archivePath)
{
    removeFile(archivePath);
    moveFile(partialPath, archivePath);
}
