#include "package/PackageDownload.h"

#include "base/CacheLayout.h"
#include "base/CurlArguments.h"
#include "base/InstallerError.h"
#include "base/LiteralURL.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "base/ToolFailed.h"
#include "package/PackageTexts.h"
#include "package/Verification.h"
#include "platform/FileSystem.h"
#include "release/DesktopRelease.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

// The size of the partial file, 0 when there is none.
qint64 sizeOnDisk(const QString& path)
{
    try {
        return fileSize(path);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

void PackageDownload::removeOtherArchives(const QString& cacheFolder, const DesktopRelease& release)
{
    const QString archive = CacheLayout::archiveFileName(release.packageHash);
    const QString partial = CacheLayout::partialFileName(release.packageHash);
    const QDir entries(cacheFolder);
    for (const QString& entry : entries.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (CacheLayout::isArchiveFileName(entry) && entry != archive && entry != partial)
            removeItem(entries.filePath(entry));
}

PackageDownload::PackageDownload(const Settings& settings, Runner& runner, StatusDisplay& display)
    : settings(settings)
    , runner(runner)
    , display(display)
{
}

QString PackageDownload::downloadPackage(
    const DesktopRelease& release, const QString& packageURL, const QString& cacheFolder)
{
    const QString archivePath = cacheFolder + QLatin1Char('/') + CacheLayout::archiveFileName(release.packageHash);
    if (!isVerified(archivePath, release)) {
        const QString partialPath = cacheFolder + QLatin1Char('/') + CacheLayout::partialFileName(release.packageHash);
        display.show(PackageTexts::downloading(release.versionName), PackageTexts::downloadingDetail);
        display.downloadStarted(partialPath, release.packageSize);
        if (!completeAlready(partialPath, release))
            transfer(partialPath, packageURL, release);
        verifyDownload(partialPath, release);
        place(partialPath, archivePath);
    }
    display.downloadFinished();
    return archivePath;
}

// Whatever keeps an existing archive from passing (missing, damaged, unreadable) only means that
// it has to be fetched again. A cancellation is no verdict on the file and ends the attempt.
bool PackageDownload::isVerified(const QString& path, const DesktopRelease& release)
{
    try {
        verify(path, release, runner);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A partial file of the full size needs no more bytes: asking for them would only be refused
// (416), and the retry would fetch everything again. One that is larger, or is not a plain file
// (a folder or a link left in its place), can never verify, so it goes before a transfer would
// continue it. A missing one counts as empty.
bool PackageDownload::completeAlready(const QString& partialPath, const DesktopRelease& release)
{
    const bool absent = !exists(partialPath);
    const qint64 size = absent ? 0 : isPlainFile(partialPath) ? sizeOnDisk(partialPath) : release.packageSize + 1;
    if (size == release.packageSize && isVerified(partialPath, release))
        return true;
    if (!absent && size >= release.packageSize)
        removeItem(partialPath);
    return false;
}

// The first transfer continues a partial file left by an earlier attempt. When it fails, the
// partial file may be what is wrong, so the one retry starts afresh from byte 0.
void PackageDownload::transfer(const QString& partialPath, const QString& packageURL, const DesktopRelease& release)
{
    ensureRoom(partialPath, release);
    try {
        runCurl(partialPath, packageURL, release);
    } catch (const std::exception&) {
        runner.checkCancelled();
        removeItem(partialPath);
        ensureRoom(partialPath, release);
        runCurl(partialPath, packageURL, release);
    }
}

// A disk that something else filled is named as such before curl would fail on it with a bare
// write error; the partial file stays for when there is room again.
void PackageDownload::ensureRoom(const QString& partialPath, const DesktopRelease& release)
{
    const qint64 needed = release.packageSize - sizeOnDisk(partialPath);
    const qint64 free = freeSpace(QFileInfo(partialPath).path());
    if (free < needed)
        throw InstallerError(PackageTexts::diskFull(needed, free));
}

// curl cannot write past packageSize bytes. A transfer that failed with the file at that bound
// either had everything before it failed, or met a server that sends more than the release
// says: that file is refused and its space given back.
void PackageDownload::runCurl(const QString& partialPath, const QString& packageURL, const DesktopRelease& release)
{
    try {
        runner.run(settings.curlPath,
            httpsOnlyCurlArguments()
                + QStringList { QStringLiteral("--connect-timeout"), QStringLiteral("30"),
                    QStringLiteral("--speed-limit"), QStringLiteral("1024"), QStringLiteral("--speed-time"),
                    QStringLiteral("60"), QStringLiteral("--retry"), QStringLiteral("2"),
                    QStringLiteral("--continue-at"), QStringLiteral("-"), QStringLiteral("--output"), partialPath,
                    literalURL(packageURL) },
            release.packageSize);
    } catch (const ToolFailed&) {
        if (sizeOnDisk(partialPath) < release.packageSize)
            throw;
        if (isVerified(partialPath, release))
            return;
        removeItem(partialPath);
        throw InstallerError(PackageTexts::sizeCheckFailed);
    }
}

// A partial file that fails cannot become right by continuing it, so it goes. One whose check was
// only cancelled stays: the user was told that the next start continues the download.
void PackageDownload::verifyDownload(const QString& partialPath, const DesktopRelease& release)
{
    try {
        verify(partialPath, release, runner);
    } catch (const std::exception&) {
        removeItem(partialPath);
        throw;
    }
}

// Whatever stands at the archive's name (a damaged file, a folder) makes way for the verified one.
void PackageDownload::place(const QString& partialPath, const QString& archivePath)
{
    removeItem(archivePath);
    moveFile(partialPath, archivePath);
}
