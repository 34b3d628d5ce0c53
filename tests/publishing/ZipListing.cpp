/*
 * Lists a zip archive by walking its entry headers with libarchive, without unpacking the
 * contents. zipListing owns the reader through FreeReader, so it is freed on the throwing paths as
 * well.
 */
#include "tests/publishing/ZipListing.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace {

struct FreeReader {
    void operator()(archive* reader) const { archive_read_free(reader); }
};

} // namespace

QList<ZipListingEntry> zipListing(const QString& path)
{
    const std::unique_ptr<archive, FreeReader> reader(archive_read_new());
    if (!reader || archive_read_support_format_zip(reader.get()) != ARCHIVE_OK
        || archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 65536) != ARCHIVE_OK)
        throw std::runtime_error("cannot open the archive " + path.toStdString());
    QList<ZipListingEntry> entries;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        // libarchive gives an entry without them an access and a change time of 0.
        const bool more = archive_entry_atime(entry) != 0 || archive_entry_ctime(entry) != 0
            || archive_entry_birthtime_is_set(entry) || archive_entry_uid(entry) != 0 || archive_entry_gid(entry) != 0;
        // The entry belongs to the reader and is reused for the next header, so its values are
        // copied out here.
        entries.append({ QString::fromUtf8(archive_entry_pathname(entry)), archive_entry_mtime(entry), more });
    }
    // The loop stops at the first status other than ARCHIVE_OK. Just the end of the archive counts
    // as success, so even a libarchive warning throws instead of giving a short list.
    if (status != ARCHIVE_EOF)
        throw std::runtime_error("cannot read the archive " + path.toStdString());
    return entries;
}
