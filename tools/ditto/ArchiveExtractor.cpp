#include "tools/ditto/ArchiveExtractor.h"

#include "tools/ditto/EntryPath.h"
#include "tools/signature/FileDescriptor.h"
#include "tools/signature/ToolError.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t maxEntries = 1'000'000;
constexpr unsigned long long maxBytes = 16ULL * 1024 * 1024 * 1024;
constexpr size_t readBlockSize = 1024 * 1024;

// libarchive's own guards, and what it may restore: permissions and times, never owners,
// ACLs, extended attributes or file flags.
constexpr int writeFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
    | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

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

} // namespace

ArchiveExtractor::ArchiveExtractor(const std::string& destination)
    : destination(destination)
{
    if (mkdir(destination.c_str(), 0755) != 0 && errno != EEXIST)
        throw ToolError(destination + ": " + std::strerror(errno));
}

void ArchiveExtractor::extractFile(const std::string& archivePath)
{
    const Reader reader = zipReader();
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), readBlockSize) != ARCHIVE_OK)
        archiveFailure(reader.get());
    extract(reader.get());
}

void ArchiveExtractor::extractMemory(const void* bytes, size_t size)
{
    const Reader reader = zipReader();
    if (archive_read_open_memory(reader.get(), bytes, size) != ARCHIVE_OK)
        archiveFailure(reader.get());
    extract(reader.get());
}

void ArchiveExtractor::extract(archive* reader)
{
    const InsideFolder inside(destination);
    const Writer writer(archive_write_disk_new());
    if (!writer || archive_write_disk_set_options(writer.get(), writeFlags) != ARCHIVE_OK)
        throw std::bad_alloc();
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            archiveFailure(reader);
        extractEntry(reader, writer.get(), entry);
    }
    // Applies the folders' permission bits and times, held back until their contents were written.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        archiveFailure(writer.get());
}

void ArchiveExtractor::extractEntry(archive* reader, archive* writer, archive_entry* entry)
{
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName ? rawName : "";
    if (++entryCount > maxEntries)
        refuse(name, "too many entries");
    const std::optional<std::string> path = entryPath(name);
    if (!path)
        refuse(name, "path leaves the destination");
    if (path->empty()) {
        if (isFolder(entry))
            return; // "./": the destination itself
        refuse(name, "names the destination itself");
    }
    if (!linkFreeWrites.allow(*path, isFolder(entry)))
        refuse(name, "would be written through a symbolic link or over an existing file");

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
        bytesWritten += size;
        if (bytesWritten > maxBytes)
            throw ToolError("archive: unpacks to more than the size limit");
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            archiveFailure(writer);
    }
}
