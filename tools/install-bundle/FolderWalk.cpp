/*
 * Splits an absolute path into plain names and opens the folders they name from / downwards. The
 * walk stops at the first missing component and hands the rest back as names, so that a caller can
 * create them. Whether a folder's owner and mode are acceptable is a separate question, answered
 * from the status the walk recorded.
 */
#include "tools/install-bundle/FolderWalk.h"

#include "tools/common/PathComponents.h"
#include "tools/common/ToolError.h"
#include "tools/install-bundle/SystemCalls.h"

#include <fcntl.h>

std::optional<std::vector<std::string>> checkedComponents(std::string_view path)
{
    const std::vector<std::string_view> parts = pathComponents(path);
    // The empty text before the leading slash is the first part: "/a/b" gives "", "a" and "b",
    // hence the loop from 1.
    if (parts.empty() || !parts.front().empty())
        return std::nullopt;
    std::vector<std::string> components;
    for (size_t index = 1; index < parts.size(); ++index) {
        const std::string_view part = parts[index];
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        components.emplace_back(part);
    }
    return components;
}

FolderWalk walkFromRoot(const std::vector<std::string>& components, bool followLinks)
{
    FolderWalk walk;
    FileDescriptor top = openIn(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
    const struct stat topStatus = statusOf(top.get());
    walk.existing.push_back({ std::move(top), topStatus });
    const int linkFlag = followLinks ? 0 : O_NOFOLLOW;
    for (size_t index = 0; index < components.size(); ++index) {
        FileDescriptor next
            = openIn(walk.existing.back().descriptor.get(), components[index], O_PATH | O_DIRECTORY | linkFlag, true);
        if (!next.isOpen()) {
            // For /a/b/c with only /a there, `index` is 1 and `missing` becomes b and c.
            walk.missing.assign(components.begin() + long(index), components.end());
            break;
        }
        const struct stat status = statusOf(next.get());
        if (!S_ISDIR(status.st_mode))
            throw ToolError(components[index] + " is no folder");
        walk.existing.push_back({ std::move(next), status });
    }
    return walk;
}

bool onlyRootCanChange(const struct stat& status, bool stickyAllowed)
{
    // For a folder of root's, mode 0755 passes, 0775 fails, and 1777 passes only where
    // `stickyAllowed`.
    return status.st_uid == 0 && S_ISDIR(status.st_mode)
        && ((status.st_mode & 0022) == 0 || (stickyAllowed && (status.st_mode & S_ISVTX)));
}
