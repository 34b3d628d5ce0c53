#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of a zip made by hand; its path is written exactly as given, so it may be hostile
// ("../x", "/tmp/x", a path under a link entry).
struct ZipEntry {
    enum class Kind { File, Folder, Link };
    QString path {};
    Kind kind = Kind::File;
    QByteArray content {}; // files
    QString linkTarget {}; // links
    int mode = 0644; // permission bits
};

// Test thread. Writes `entries` in order into a new zip archive at `zipPath` with libarchive.
void writeZip(const QString& zipPath, const QList<ZipEntry>& entries);

// Test thread. Zips everything inside `folder` (not the folder itself: its entries become the archive's top
// level), keeping permission bits and symbolic links.
void zipFolder(const QString& folder, const QString& zipPath);
