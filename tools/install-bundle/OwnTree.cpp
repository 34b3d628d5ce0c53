/*
 * Two recursive walks over a tree named by an open folder and an entry name. One removes an entry
 * after what lies below it; the other hands a folder to a callback before its entries. Both read
 * an entry's status without following links, open folders with O_NOFOLLOW and go down through the
 * descriptor just opened, so a folder's path is not resolved again from the top. Both refuse
 * folders nested too deep.
 */
#include "tools/install-bundle/OwnTree.h"

#include "tools/common/DirectoryListing.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"
#include "tools/install-bundle/SystemCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

namespace {

// The bits an entry may keep: 04775 becomes 0755 and 0664 becomes 0644.
constexpr mode_t keptModeBits = 0755;
// The depth to which a tree is walked: one descriptor per level stays open.
constexpr size_t maxDepth = 256;

// Reads the whole listing first, so that the callers can remove or change entries without
// disturbing a running readdir.
std::vector<std::string> namesIn(int folder)
{
    const DirectoryListing listing = listFolder(folder);
    if (!listing)
        throwSystemError("cannot list a folder of the private copy");
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Calls `visit` with the folder, name and status of `name` and of every entry below it, a folder
// before its entries, each one's status read without following links; `visit` may change a
// folder's mode before its entries are opened.
using Visit = std::function<void(int folder, const std::string& name, const struct stat& status)>;

void walkTree(int folder, const std::string& name, const Visit& visit, size_t depth)
{
    struct stat status { };
    if (!statusIn(folder, name, status))
        return;
    visit(folder, name, status);
    if (!S_ISDIR(status.st_mode))
        return;
    // The entry first asked for has depth 0, so a folder at depth 255 is still opened and one at
    // 256 is refused.
    if (depth >= maxDepth)
        throw ToolError("the private copy's folders lie more than " + std::to_string(maxDepth) + " deep");
    const FileDescriptor inside = openIn(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    for (const std::string& entry : namesIn(inside.get()))
        walkTree(inside.get(), entry, visit, depth + 1);
}

void setMode(int folder, const std::string& name, mode_t mode)
{
    // With flags 0 this call follows a link, so callers must pass an entry they know is none.
    if (fchmodat(folder, name.c_str(), mode, 0) != 0)
        throwSystemError("cannot set the mode of " + name);
}

void removeEntries(int folder, const std::string& name, size_t depth)
{
    struct stat status { };
    if (!statusIn(folder, name, status))
        return;
    if (S_ISDIR(status.st_mode)) {
        if (depth >= maxDepth)
            throw ToolError("the private copy's folders lie too deep to remove");
        // Listing a folder and unlinking in it need all three owner bits. Root passes without
        // them; a user's run turns a folder of mode 0555 into 0700 first.
        if (geteuid() != 0 && (status.st_mode & 0700) != 0700)
            setMode(folder, name, 0700);
        const FileDescriptor inside = openIn(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        for (const std::string& entry : namesIn(inside.get()))
            removeEntries(inside.get(), entry, depth + 1);
    }
    // AT_REMOVEDIR works only on an empty folder, hence the entries go first. An entry that is
    // already gone is the wanted result, not an error.
    if (unlinkat(folder, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        throwSystemError("cannot remove " + name);
}

} // namespace

void removeTree(int folder, const std::string& name) { removeEntries(folder, name, 0); }

void keepOwnerWritesOnly(int folder, const std::string& name)
{
    walkTree(
        folder, name,
        [](int parent, const std::string& entry, const struct stat& status) {
            if (S_ISLNK(status.st_mode))
                return;
            if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
                throw ToolError("the bundle holds special files");
            // A mode within the mask, such as 0644, costs no system call.
            if ((status.st_mode & 07777 & ~keptModeBits) != 0)
                setMode(parent, entry, status.st_mode & keptModeBits);
        },
        0);
}
