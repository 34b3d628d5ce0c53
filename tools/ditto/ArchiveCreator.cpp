#include "tools/ditto/ArchiveCreator.h"

#include "tools/common/ToolError.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

// The archive path that means the standard output, for a writer that may not open the file it
// writes into.
constexpr std::string_view standardOutput = "-";

struct FreeReader {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct FreeWriter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct FreeEntry {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

[[noreturn]] void archiveFailure(archive* handle, const std::string& context)
{
    const char* message = archive_error_string(handle);
    throw ToolError(context + ": " + (message ? message : "archive error"));
}

void check(archive* handle, int status, const std::string& context)
{
    if (status < ARCHIVE_WARN)
        archiveFailure(handle, context);
}

// The folder without trailing slashes, and the name it gets at the archive's top.
struct TopFolder {
    std::string path;
    std::string name;
};

TopFolder topFolder(const std::string& folder)
{
    std::filesystem::path path(folder);
    while (path.has_relative_path() && !path.has_filename())
        path = path.parent_path();
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..")
        throw ToolError(folder + ": not a folder with a name to keep");
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path)))
        throw ToolError(folder + ": not a folder");
    return { path.string(), name };
}

// Walks the folder without following links and hands every entry to the zip writer under the
// folder's name.
class FolderWriter {
public:
    FolderWriter(const TopFolder& top, archive* writer)
        : top(top)
        , writer(writer)
        , reader(archive_read_disk_new())
    {
        if (!reader)
            throw std::bad_alloc();
        check(reader.get(), archive_read_disk_set_symlink_physical(reader.get()), top.path);
        // A zip holds no holes: a sparse file's data blocks would be written without the gaps
        // between them, and unpack to other bytes. Read whole, its holes become zeros.
        check(reader.get(), archive_read_disk_set_behavior(reader.get(), ARCHIVE_READDISK_NO_SPARSE), top.path);
        check(reader.get(), archive_read_disk_set_standard_lookup(reader.get()), top.path);
        check(reader.get(), archive_read_disk_open(reader.get(), top.path.c_str()), top.path);
    }

    void writeAll()
    {
        const std::unique_ptr<archive_entry, FreeEntry> entry(archive_entry_new());
        for (;;) {
            archive_entry_clear(entry.get());
            const int status = archive_read_next_header2(reader.get(), entry.get());
            if (status == ARCHIVE_EOF)
                return;
            check(reader.get(), status, top.path);
            writeEntry(entry.get());
            if (archive_read_disk_can_descend(reader.get()))
                check(reader.get(), archive_read_disk_descend(reader.get()), top.path);
        }
    }

private:
    void writeEntry(archive_entry* entry)
    {
        const std::string sourcePath = archive_entry_sourcepath(entry);
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFDIR && type != AE_IFREG && type != AE_IFLNK)
            throw ToolError(sourcePath + ": neither a folder, a file nor a symbolic link");
        archive_entry_copy_pathname(entry, (top.name + sourcePath.substr(top.path.size())).c_str());
        check(writer, archive_write_header(writer, entry), sourcePath);
        if (type == AE_IFREG)
            copyData(sourcePath);
    }

    void copyData(const std::string& sourcePath)
    {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int status = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                return;
            check(reader.get(), status, sourcePath);
            if (archive_write_data(writer, block, size) < 0)
                archiveFailure(writer, sourcePath);
        }
    }

    const TopFolder& top;
    archive* writer;
    std::unique_ptr<archive, FreeReader> reader;
};

void writeArchive(const TopFolder& top, const std::string& archivePath, ArchiveCompression compression)
{
    const std::unique_ptr<archive, FreeWriter> writer(archive_write_new());
    if (!writer)
        throw std::bad_alloc();
    check(writer.get(), archive_write_set_format_zip(writer.get()), archivePath);
    const char* const method
        = compression == ArchiveCompression::store ? "zip:compression=store" : "zip:compression=deflate";
    check(writer.get(), archive_write_set_options(writer.get(), method), archivePath);
    // Unpadded, as a file is written: the same bytes wherever they go.
    check(writer.get(), archive_write_set_bytes_in_last_block(writer.get(), 1), archivePath);
    const int opened = archivePath == standardOutput ? archive_write_open_fd(writer.get(), STDOUT_FILENO)
                                                     : archive_write_open_filename(writer.get(), archivePath.c_str());
    check(writer.get(), opened, archivePath);
    FolderWriter(top, writer.get()).writeAll();
    check(writer.get(), archive_write_close(writer.get()), archivePath);
}

} // namespace

void createArchive(const std::string& folder, const std::string& archivePath, ArchiveCompression compression)
{
    const TopFolder top = topFolder(folder);
    try {
        writeArchive(top, archivePath, compression);
    } catch (...) {
        if (archivePath != standardOutput)
            std::remove(archivePath.c_str());
        throw;
    }
}
