/*
 * Writes zip archives through libarchive, either from a list of entries or from a folder on disk.
 * zipFolder() lists the folder, turns each name into a ZipEntry holding its mode and its content
 * or link text, and passes the list to writeZip(). File contents are held in memory until the
 * archive is written. A failure on the way throws std::runtime_error.
 */
#include "tests/support/TestZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FreeWriter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct FreeEntry {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// Anything but ARCHIVE_OK throws, so even a libarchive warning counts as a failure.
void check(archive* writer, int status)
{
    if (status != ARCHIVE_OK)
        throw std::runtime_error(std::string("libarchive: ") + archive_error_string(writer));
}

unsigned fileType(ZipEntry::Kind kind)
{
    switch (kind) {
    case ZipEntry::Kind::Folder:
        return AE_IFDIR;
    case ZipEntry::Kind::Link:
        return AE_IFLNK;
    case ZipEntry::Kind::File:
        break;
    }
    return AE_IFREG;
}

void writeEntry(archive* writer, const ZipEntry& entry)
{
    const std::unique_ptr<archive_entry, FreeEntry> header(archive_entry_new());
    const QByteArray path = QFile::encodeName(entry.path);
    archive_entry_set_pathname(header.get(), path.constData());
    archive_entry_set_filetype(header.get(), fileType(entry.kind));
    archive_entry_set_perm(header.get(), mode_t(entry.mode));
    // One fixed time for all entries keeps the times on disk out of the archive.
    archive_entry_set_mtime(header.get(), 1700000000, 0);
    if (entry.kind == ZipEntry::Kind::Link)
        archive_entry_set_symlink(header.get(), QFile::encodeName(entry.linkTarget).constData());
    // Only files carry data; a folder or link is its header alone, so its size is 0.
    archive_entry_set_size(header.get(), entry.kind == ZipEntry::Kind::File ? entry.content.size() : 0);
    check(writer, archive_write_header(writer, header.get()));
    // A short write counts as a failure too, not just a negative result.
    if (entry.kind == ZipEntry::Kind::File
        && archive_write_data(writer, entry.content.constData(), size_t(entry.content.size())) != entry.content.size())
        throw std::runtime_error(std::string("libarchive: ") + archive_error_string(writer));
}

// The link's own text: QFile::symLinkTarget would make it absolute.
QString linkText(const QString& path)
{
    char text[PATH_MAX];
    // readlink() adds no terminating zero, so the text is taken by its length.
    const ssize_t length = readlink(QFile::encodeName(path).constData(), text, sizeof text);
    if (length < 0)
        throw std::runtime_error("cannot read the link " + path.toStdString());
    return QFile::decodeName(QByteArray(text, length));
}

ZipEntry entryFor(const QString& path, const QString& name)
{
    struct stat status { };
    // lstat() describes a link itself; stat() would follow it and the link would be packed as its
    // target.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        throw std::runtime_error("cannot read the status of " + path.toStdString());
    ZipEntry entry { .path = name };
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky: 0100755
    // becomes 0755.
    entry.mode = int(status.st_mode & 07777);
    if (S_ISDIR(status.st_mode)) {
        entry.kind = ZipEntry::Kind::Folder;
    } else if (S_ISLNK(status.st_mode)) {
        entry.kind = ZipEntry::Kind::Link;
        entry.linkTarget = linkText(path);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        entry.content = file.readAll();
    }
    return entry;
}

} // namespace

void writeZip(const QString& zipPath, const QList<ZipEntry>& entries)
{
    const std::unique_ptr<archive, FreeWriter> writer(archive_write_new());
    check(writer.get(), archive_write_set_format_zip(writer.get()));
    check(writer.get(), archive_write_open_filename(writer.get(), QFile::encodeName(zipPath).constData()));
    for (const ZipEntry& entry : entries)
        writeEntry(writer.get(), entry);
    // Closing writes the zip's central directory, so its status is checked here; the deleter would
    // discard it.
    check(writer.get(), archive_write_close(writer.get()));
}

void zipFolder(const QString& folder, const QString& zipPath)
{
    QStringList names;
    // Hidden takes in dot files and System takes in broken links. Links to folders are listed but
    // not entered, as FollowSymlinks is not set.
    QDirIterator iterator(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (iterator.hasNext())
        names.append(QDir(folder).relativeFilePath(iterator.next()));
    names.sort(); // a folder comes before what it holds
    QList<ZipEntry> entries;
    for (const QString& name : names)
        entries.append(entryFor(QDir(folder).filePath(name), name));
    writeZip(zipPath, entries);
}
