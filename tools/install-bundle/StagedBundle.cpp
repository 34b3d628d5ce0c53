/*
 * Walks to the folder above the bundle and opens the bundle relative to it. For root it then
 * judges the folders by the statuses the walk recorded, against the owner read from the open
 * bundle, so the opening has to come first.
 */
#include "tools/install-bundle/StagedBundle.h"

#include "tools/common/ToolError.h"
#include "tools/install-bundle/FolderWalk.h"
#include "tools/install-bundle/SystemCalls.h"

#include <fcntl.h>

#include <cerrno>

namespace {

bool onlyOwnerOrRootCanChange(const struct stat& folder, uid_t owner)
{
    // A root-owned folder of mode 01777 passes through its sticky bit; one of mode 0775 does not.
    return (folder.st_uid == 0 || folder.st_uid == owner) && S_ISDIR(folder.st_mode)
        && ((folder.st_mode & 0022) == 0 || (folder.st_mode & S_ISVTX));
}

} // namespace

StagedBundle openStagedBundle(const std::vector<std::string>& components, bool asRoot)
{
    const std::vector<std::string> above(components.begin(), components.end() - 1);
    FolderWalk walk = walkFromRoot(above, !asRoot);
    if (!walk.missing.empty())
        throw ToolError("the staged bundle's folder does not exist");
    StagedBundle staged;
    staged.name = components.back();
    // Only the descriptor moves out; the loop below still reads the status beside it.
    staged.parent = std::move(walk.existing.back().descriptor);
    staged.bundle = openIn(staged.parent.get(), staged.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    staged.status = statusOf(staged.bundle.get());
    if (asRoot) {
        for (const OpenFolder& folder : walk.existing)
            if (!onlyOwnerOrRootCanChange(folder.status, staged.status.st_uid))
                throw ToolError("others than the bundle's owner can change the folders above it");
    }
    return staged;
}
