#include "platform/TreeRemoval.h"

#include "tools/common/DirectoryListing.h"
#include "tools/common/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Without owner rwx a folder cannot be listed or emptied. AT_SYMLINK_NOFOLLOW refuses a link that
// took the folder's place.
void makeOwnerRwx(int parent, const char* name, const struct stat& folder)
{
    if ((folder.st_mode & S_IRWXU) != S_IRWXU)
        fchmodat(parent, name, (folder.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

// Opens the folder `name` of `parent` that `expected` describes; none when it cannot, or when
// something else stands there now.
std::optional<FileDescriptor> openFolder(int parent, const char* name, const struct stat& expected)
{
    makeOwnerRwx(parent, name, expected);
    FileDescriptor folder(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened { };
    if (!folder.isOpen() || fstat(folder.get(), &opened) != 0 || !sameEntry(opened, expected))
        return std::nullopt;
    return folder;
}

// One folder on the way down: what it is, its name in its parent, and its sub-folders still to go.
struct Level {
    struct stat identity;
    std::string name;
    std::vector<std::string> folders;
};

// The names in `folder`, read in full before anything is removed: whether a listing still shows
// every entry while entries go is left open by POSIX.
std::optional<std::vector<std::string>> entryNames(const FileDescriptor& folder)
{
    const DirectoryListing listing = listFolder(folder.get());
    if (!listing)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    return names;
}

// Removes every entry of `folder` but its sub-folders, which it leaves in `level`.
bool removeNonFolders(const FileDescriptor& folder, Level& level)
{
    const std::optional<std::vector<std::string>> names = entryNames(folder);
    if (!names)
        return false;
    for (const std::string& name : *names) {
        struct stat entry { };
        if (fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISDIR(entry.st_mode))
            level.folders.push_back(name);
        else if (unlinkat(folder.get(), name.c_str(), 0) != 0)
            return false;
    }
    return true;
}

// Empties `top` depth first, holding only the current folder open.
bool emptyFolder(FileDescriptor top, const struct stat& identity)
{
    std::vector<Level> levels { Level { identity, {}, {} } };
    FileDescriptor current = std::move(top);
    if (!removeNonFolders(current, levels.back()))
        return false;
    while (true) {
        Level& level = levels.back();
        if (!level.folders.empty()) {
            const std::string name = std::move(level.folders.back());
            level.folders.pop_back();
            struct stat entry { };
            if (fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(entry.st_mode))
                return false;
            std::optional<FileDescriptor> child = openFolder(current.get(), name.c_str(), entry);
            if (!child)
                return false;
            current = std::move(*child);
            levels.push_back(Level { entry, name, {} });
            if (!removeNonFolders(current, levels.back()))
                return false;
            continue;
        }
        if (levels.size() == 1)
            return true;
        const std::string emptied = std::move(level.name);
        levels.pop_back();
        std::optional<FileDescriptor> parent = openFolder(current.get(), "..", levels.back().identity);
        if (!parent)
            return false;
        current = std::move(*parent);
        if (unlinkat(current.get(), emptied.c_str(), AT_REMOVEDIR) != 0)
            return false;
    }
}

} // namespace

bool removeTree(const QByteArray& path)
{
    struct stat entry { };
    if (lstat(path.constData(), &entry) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(entry.st_mode))
        return unlink(path.constData()) == 0;
    std::optional<FileDescriptor> folder = openFolder(AT_FDCWD, path.constData(), entry);
    return folder && emptyFolder(std::move(*folder), entry) && rmdir(path.constData()) == 0;
}
