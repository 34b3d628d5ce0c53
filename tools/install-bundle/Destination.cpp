/*
 * Walks to the deepest existing folder, then makes the missing ones one below the other. For root,
 * the whole existing chain is judged before the first mkdirat, so a refusal there leaves nothing
 * created. Each new folder is made through the descriptor of the one above it, not by its full
 * path.
 */
#include "tools/install-bundle/Destination.h"

#include "tools/common/ToolError.h"
#include "tools/install-bundle/FolderWalk.h"
#include "tools/install-bundle/SystemCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Joins the first `count` components for messages; a count of 0 gives "/".
std::string pathOf(const std::vector<std::string>& components, size_t count)
{
    std::string path;
    for (size_t index = 0; index < count; ++index)
        path += "/" + components[index];
    return path.empty() ? "/" : path;
}

// Makes the folder `name` in `parent` and opens what was made; refuses unless it is a folder of
// the runner's that no one else may write.
FileDescriptor makeFolder(int parent, const std::string& name, const std::string& path)
{
    // A folder that appeared since the walk is accepted here, because the owner and mode check
    // below applies to whatever was opened.
    if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        throwSystemError("cannot create " + path);
    FileDescriptor made = openIn(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    const struct stat status = statusOf(made.get());
    if (status.st_uid != geteuid() || (status.st_mode & 0022))
        throw ToolError("other users can change " + path);
    return made;
}

} // namespace

FileDescriptor openDestination(const std::vector<std::string>& components, bool asRoot)
{
    FolderWalk walk = walkFromRoot(components, !asRoot);
    if (asRoot) {
        for (size_t index = 0; index < walk.existing.size(); ++index)
            if (!onlyRootCanChange(walk.existing[index].status, index + 1 < walk.existing.size()))
                throw ToolError("other users can change " + pathOf(components, index));
    }
    FileDescriptor folder = std::move(walk.existing.back().descriptor);
    // When only /a of /a/b/c exists, `existing` holds / and /a, so this starts at 1 and the first
    // folder made is reported as /a/b.
    size_t made = walk.existing.size() - 1;
    for (const std::string& name : walk.missing)
        folder = makeFolder(folder.get(), name, pathOf(components, ++made));
    return folder;
}
