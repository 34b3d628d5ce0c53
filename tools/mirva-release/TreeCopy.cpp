/*
 * Copies a folder tree by mutual recursion: copyFolder() makes a folder and hands its entries to
 * copyEntry(), which copies files and links itself and goes back to copyFolder() for folders.
 * copyTree() starts the walk and turns the library's file system errors into ToolError.
 */
#include "tools/mirva-release/TreeCopy.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/Interruption.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// As a mask this keeps the nine permission bits, so mode 04755 becomes 0755.
constexpr fs::perms keptPermissions = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;

void copyEntry(const fs::path& source, const fs::path& destination);

void copyFolder(const fs::path& source, const fs::path& destination, fs::perms permissions)
{
    fs::create_directory(destination);
    // The owner needs full access while the folder is filled, whatever the source's mode: a 0555
    // folder would refuse new entries.
    fs::permissions(destination, fs::perms::owner_all);
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
        copyEntry(entry.path(), destination / entry.path().filename());
    // Last, so that a folder without write permission could still be filled.
    fs::last_write_time(destination, fs::last_write_time(source));
    fs::permissions(destination, permissions & keptPermissions);
}

void copyEntry(const fs::path& source, const fs::path& destination)
{
    throwIfInterrupted();
    // symlink_status looks at the link itself, so a link to a folder is not entered and a loop of
    // links cannot trap the walk.
    const fs::file_status status = fs::symlink_status(source);
    switch (status.type()) {
    case fs::file_type::directory:
        copyFolder(source, destination, status.permissions());
        break;
    case fs::file_type::regular:
        fs::copy_file(source, destination);
        fs::permissions(destination, status.permissions() & keptPermissions);
        fs::last_write_time(destination, fs::last_write_time(source));
        break;
    case fs::file_type::symlink:
        fs::copy_symlink(source, destination);
        break;
    default:
        throw ToolError(source.string() + ": neither a folder, a file nor a symbolic link");
    }
}

} // namespace

void copyTree(const std::string& source, const std::string& destination)
{
    try {
        // is_directory and status follow links, so a `source` that is itself a link to a folder is
        // copied as that folder, unlike links inside it.
        if (!fs::is_directory(source))
            throw ToolError(source + ": not a folder");
        copyFolder(source, destination, fs::status(source).permissions());
    } catch (const fs::filesystem_error& error) {
        throw ToolError(error.path1().string() + ": " + error.code().message());
    }
}
