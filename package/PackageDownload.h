#pragma once

#include <QString>
#include <QStringList>

class Runner;
class StatusDisplay;
struct DesktopRelease;
struct Settings;

// Makes sure that the verified archive of a release lies in the cache folder under its archive
// file name (CacheLayout): reuses one that an earlier attempt left there, or fetches it with curl into a partial
// file that survives the attempt, so that the next attempt continues where this one stopped.
class PackageDownload {
public:
    PackageDownload(const Settings& settings, Runner& runner, StatusDisplay& display);

    // Worker thread, once `release` has been accepted. Removes the archive files and partial files
    // of every other release from `cacheFolder`: the entries with an archive file name of the cache
    // layout, a link itself and never what it points to.
    // Archives of superseded releases and archives that were refused would never be used again.
    // Failures are ignored.
    static void removeOtherArchives(const QString& cacheFolder, const DesktopRelease& release);

    // Worker thread. Returns the path of the verified archive file of `release`, fetched from
    // `packageURL` into `cacheFolder` unless already there; a partial file that is already
    // complete is placed without a transfer. curl never writes more than packageSize bytes.
    // Throws the error of the last curl transfer ("安装包大小校验失败" when the server sent more
    // than packageSize, after removing the partial file), of the verification (after removing
    // the partial file, unless the check was cancelled) or of the final move (the partial file
    // stays); Cancelled when the user quits at any point, with the partial file kept, and
    // InstallerError "磁盘空间不足…" when the disk cannot take the rest of the archive.
    QString downloadPackage(const DesktopRelease& release, const QString& packageURL, const QString& cacheFolder);

private:
    bool isVerified(const QString& path, const DesktopRelease& release);
    bool completeAlready(const QString& partialPath, const DesktopRelease& release);
    void ensureRoom(const QString& partialPath, const DesktopRelease& release);
    void transfer(const QString& partialPath, const QString& packageURL, const DesktopRelease& release);
    void runCurl(const QString& partialPath, const QString& packageURL, const DesktopRelease& release);
    void verifyDownload(const QString& partialPath, const DesktopRelease& release);
    static void place(const QString& partialPath, const QString& archivePath);

    const Settings& settings;
    Runner& runner;
    StatusDisplay& display;
};
