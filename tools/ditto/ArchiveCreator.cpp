#include "tools/ditto/ArchiveCreator.h"

#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// The archive path that means the standard output, for a writer that may not open the file it
// writes into.
constexpr std::string_view standardOutput = "-";
constexpr size_t copyBlockSize = 64 * 1024;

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

// The names in the folder `path`, in byte order, so that the same tree always gives the same
// archive whatever order the file system lists it in.
std::vector<std::string> sortedNames(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator item(path, error), end; !error && item != end; item.increment(error))
        names.push_back(item->path().filename().string());
    if (error)
        throw ToolError(path + ": cannot list: " + error.message());
    std::sort(names.begin(), names.end());
    return names;
}

// Walks the folder without following links, each folder's entries in byte order of their names,
// and hands every entry to the zip writer under the folder's name with only what the tree holds:
// its type, permission bits, modification time, a link's target and a file's bytes; no access,
// change or creation times and no owners, which differ from copy to copy of the same tree.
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
        // between them, and unpack to other bytes. Read whole, its holes become zeros. Nor does
        // it hold extended attributes, access control lists or file flags.
        check(reader.get(),
            archive_read_disk_set_behavior(reader.get(),
                ARCHIVE_READDISK_NO_SPARSE | ARCHIVE_READDISK_NO_XATTR | ARCHIVE_READDISK_NO_ACL
                    | ARCHIVE_READDISK_NO_FFLAGS),
            top.path);
    }

    void writeAll()
    {
        std::vector<std::string> pending { top.path }; // the next entry last
        while (!pending.empty()) {
            const std::string path = std::move(pending.back());
            pending.pop_back();
            if (!writeEntry(path))
                continue;
            const std::vector<std::string> names = sortedNames(path);
            for (auto name = names.rbegin(); name != names.rend(); ++name)
                pending.push_back(path + "/" + *name);
        }
    }

private:
    // Writes the entry at `sourcePath`; true when it is a folder.
    bool writeEntry(const std::string& sourcePath)
    {
        struct stat status { };
        if (lstat(sourcePath.c_str(), &status) != 0)
            throw ToolError(sourcePath + ": " + std::strerror(errno));
        if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            throw ToolError(sourcePath + ": neither a folder, a file nor a symbolic link");
        const std::unique_ptr<archive_entry, FreeEntry> entry(archive_entry_new());
        if (!entry)
            throw std::bad_alloc();
        archive_entry_copy_sourcepath(entry.get(), sourcePath.c_str());
        check(reader.get(), archive_read_disk_entry_from_file(reader.get(), entry.get(), -1, &status), sourcePath);
        archive_entry_unset_atime(entry.get());
        archive_entry_unset_ctime(entry.get());
        archive_entry_unset_birthtime(entry.get());
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        archive_entry_copy_uname(entry.get(), nullptr);
        archive_entry_copy_gname(entry.get(), nullptr);
        archive_entry_copy_pathname(entry.get(), (top.name + sourcePath.substr(top.path.size())).c_str());
        check(writer, archive_write_header(writer, entry.get()), sourcePath);
        if (S_ISREG(status.st_mode))
            copyData(sourcePath);
        return S_ISDIR(status.st_mode);
    }

    void copyData(const std::string& sourcePath)
    {
        const FileDescriptor file(open(sourcePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.isOpen())
            throw ToolError(sourcePath + ": cannot open: " + std::strerror(errno));
        std::vector<char> block(copyBlockSize);
        for (;;) {
            const ssize_t count = read(file.get(), block.data(), block.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                throw ToolError(sourcePath + ": cannot read: " + std::strerror(errno));
            if (count == 0)
                return;
            if (archive_write_data(writer, block.data(), size_t(count)) < 0)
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
