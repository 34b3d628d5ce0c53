#pragma once

#include <QList>
#include <QString>

// What one entry of a zip archive carries, as libarchive reads it.
struct ZipListingEntry {
    QString path;
    qint64 modified = 0; // seconds since 1970, UTC
    bool more = false; // an access, change or creation time, or an owner, besides
};

// The entries of the zip archive `path`, in the archive's order. Throws std::runtime_error when
// it cannot be read. Test thread.
QList<ZipListingEntry> zipListing(const QString& path);
