#pragma once

#include <QString>

// The folder that one attempt unpacks the release archive into: a folder of its own directly in
// the cache folder, under a new staging folder name of the cache layout. It is removed with everything in
// it when its owner goes, whether the attempt failed or installed; a failure to remove it is
// ignored. Any thread, one owner at a time.
class StagingFolder {
public:
    // Removes the staging folders that runs quit or killed before their end left in
    // `cacheFolder`: every folder with a staging folder name of the cache layout, and nothing else. Call at
    // the start of an attempt; attempts run one at a time in the one installer of a user, so no
    // other attempt can be using one.
    static void removeLeftovers(const QString& cacheFolder);

    // Creates the folder in `cacheFolder`. Throws PlatformError when it cannot.
    explicit StagingFolder(const QString& cacheFolder);
    ~StagingFolder();

    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const QString& path() const { return folder; }

private:
    QString folder; // empty once moved from
};
