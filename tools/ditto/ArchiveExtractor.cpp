#include "tools/ditto/ArchiveExtractor.h"

#include "InstalledLayout.h"

#include "tools/common/EntryLimit.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"
#include "tools/ditto/EntryPath.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// What an entry takes on disk beside its data (its inode and its place in a folder), roughly, so
// that a million empty files count too.
constexpr unsigned long long entryOverhead = 4096;
constexpr size_t readBlockSize = 1024 * 1024;

// libarchive's own path guards, and what it may restore: permissions and times, never owners,
// ACLs, extended attributes or file flags. Links on the way are refused by LinkFreeWrites, which
// remembers the folders it has seen; libarchive's link guard would open every folder on every
// entry's path again, a quarter of the unpacking time.
constexpr int writeFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
    | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

struct FreeReader {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct FreeWriter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
using Reader = std::unique_ptr<archive, FreeReader>;
using Writer = std::unique_ptr<archive, FreeWriter>;

[[noreturn]] void refuse(const std::string& path, const std::string& why) { throw ToolError(path + ": " + why); }

[[noreturn]] void archiveFailure(archive* handle)
{
    const char* message = archive_error_string(handle);
    throw ToolError(std::string("archive: ") + (message ? message : "unreadable"));
}

Reader zipReader()
{
    Reader reader(archive_read_new());
    if (!reader)
        throw std::bad_alloc();
    if (archive_read_support_format_zip(reader.get()) != ARCHIVE_OK)
        archiveFailure(reader.get());
    return reader;
}

// Enters the destination for the lifetime of the object and returns to the previous folder.
class InsideFolder {
public:
    explicit InsideFolder(const std::string& folder)
        : previous(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (!previous.isOpen() || chdir(folder.c_str()) != 0)
            throw ToolError(folder + ": " + std::strerror(errno));
    }
    ~InsideFolder()
    {
        if (fchdir(previous.get()) != 0)
            std::abort(); // relative paths would go astray from here on
    }
    InsideFolder(const InsideFolder&) = delete;
    InsideFolder& operator=(const InsideFolder&) = delete;

private:
    FileDescriptor previous;
};

bool isFolder(archive_entry* entry) { return archive_entry_filetype(entry) == AE_IFDIR; }

// The bytes the current folder's file system may take: its free space less the margin, at most the fixed limit.
unsigned long long roomHere()
{
    struct statvfs status { };
    if (statvfs(".", &status) != 0)
        throw ToolError(std::string("cannot read the free space of the destination: ") + std::strerror(errno));
    const unsigned long long available = static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
    return unpackRoom::roomWith(available);
}

// The archive's next entry, or null after its last one.
archive_entry* nextEntry(archive* reader)
{
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF)
        return nullptr;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        archiveFailure(reader);
    return entry;
}

// What the archive's directory says its entries take on disk, read from headers alone; once that
// passes `limit`, a sum that only says so.
unsigned long long declaredSize(archive* reader, unsigned long long limit)
{
    unsigned long long total = 0;
    while (total <= limit) {
        archive_entry* entry = nextEntry(reader);
        if (!entry)
            break;
        total += entryOverhead;
        if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry))
            total += static_cast<unsigned long long>(std::max<la_int64_t>(archive_entry_size(entry), 0));
    }
    return total;
}

std::string roomText(unsigned long long room)
{
    return "the " + std::to_string(room) + " bytes of room to unpack it (the free space less "
        + std::to_string(unpackRoom::spaceLeftFree) + " bytes, at most " + std::to_string(unpackRoom::maxBytes) + ")";
}

} // namespace

ArchiveExtractor::ArchiveExtractor(const std::string& destination)
    : destination(destination)
{
    if (mkdir(destination.c_str(), 0755) != 0 && errno != EEXIST)
        throw ToolError(destination + ": " + std::strerror(errno));
}

void ArchiveExtractor::extractFile(const std::string& archivePath)
{
    // Unpacking happens inside the destination: a relative name is resolved before it is entered.
    const std::string path = std::filesystem::absolute(archivePath);
    extract([&path](archive* reader) { return archive_read_open_filename(reader, path.c_str(), readBlockSize); });
}

void ArchiveExtractor::extractMemory(const void* bytes, size_t size)
{
    extract([bytes, size](archive* reader) { return archive_read_open_memory(reader, bytes, size); });
}

void ArchiveExtractor::extract(const OpenArchive& open)
{
    const InsideFolder inside(destination);
    room = roomHere();
    const auto openReader = [&open] {
        Reader reader = zipReader();
        if (open(reader.get()) != ARCHIVE_OK)
            archiveFailure(reader.get());
        return reader;
    };
    if (declaredSize(openReader().get(), room) > room)
        throw ToolError("archive: declares more than " + roomText(room));

    const Reader reader = openReader();
    const Writer writer(archive_write_disk_new());
    if (!writer || archive_write_disk_set_options(writer.get(), writeFlags) != ARCHIVE_OK)
        throw std::bad_alloc();
    try {
        unpack(reader.get(), writer.get());
    } catch (...) {
        // Before the writer goes: closing it applies the folders' held-back modes, and a 0555
        // folder would keep its contents from anyone but root.
        removeWritten();
        throw;
    }
}

void ArchiveExtractor::unpack(archive* reader, archive* writer)
{
    while (archive_entry* entry = nextEntry(reader))
        extractEntry(reader, writer, entry);
    // Applies the folders' permission bits and times, held back until their contents were written.
    if (archive_write_close(writer) != ARCHIVE_OK)
        archiveFailure(writer);
}

void ArchiveExtractor::extractEntry(archive* reader, archive* writer, archive_entry* entry)
{
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName ? rawName : "";
    if (++entryCount > maxEntries)
        refuse(name, "too many entries");
    count(entryOverhead);
    const std::optional<std::string> path = entryPath(name);
    if (!path)
        refuse(name, "path leaves the destination");
    if (path->empty()) {
        if (isFolder(entry))
            return; // "./": the destination itself
        refuse(name, "names the destination itself");
    }
    const std::optional<std::string> creates = linkFreeWrites.allow(*path, isFolder(entry));
    if (!creates)
        refuse(name, "would be written through a symbolic link or over an existing file");
    if (!creates->empty())
        created.push_back(*creates);

    if (const char* linkedName = archive_entry_hardlink(entry)) {
        const std::optional<std::string> linked = entryPath(linkedName);
        if (!linked || !writtenFiles.contains(*linked))
            refuse(name, "hard link to something this archive did not unpack");
        archive_entry_set_hardlink(entry, linked->c_str());
    } else if (const auto type = archive_entry_filetype(entry);
               type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
        refuse(name, "neither a folder, a regular file nor a symbolic link");
    }
    archive_entry_set_pathname(entry, path->c_str());
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);

    if (archive_write_header(writer, entry) != ARCHIVE_OK)
        archiveFailure(writer);
    if (archive_entry_filetype(entry) == AE_IFREG)
        copyData(reader, writer);
    if (archive_write_finish_entry(writer) != ARCHIVE_OK)
        archiveFailure(writer);
    if (archive_entry_filetype(entry) == AE_IFREG)
        writtenFiles.insert(*path);
}

void ArchiveExtractor::copyData(archive* reader, archive* writer)
{
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            archiveFailure(reader);
        count(size);
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            archiveFailure(writer);
    }
}

void ArchiveExtractor::count(unsigned long long bytes)
{
    bytesWritten += bytes;
    if (bytesWritten > room)
        throw ToolError("archive: unpacks to more than " + roomText(room));
}

// Inside the destination; links are removed, never followed.
void ArchiveExtractor::removeWritten() const
{
    for (auto path = created.rbegin(); path != created.rend(); ++path) {
        std::error_code ignored;
        std::filesystem::remove_all(*path, ignored);
    }
}
