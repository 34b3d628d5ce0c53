/*
 * Follows a relative path from its topmost folder down and stops at the first parent that is
 * missing or no real folder, using lstat so that a link is judged as a link.
 */
#include "tools/ditto/LinkFreeWrites.h"

#include <sys/stat.h>

namespace {

enum class Found { Missing, Folder, Other };

Found lookUp(const std::string& path)
{
    struct stat status { };
    if (lstat(path.c_str(), &status) != 0)
        return Found::Missing;
    return S_ISDIR(status.st_mode) ? Found::Folder : Found::Other;
}

} // namespace

std::optional<std::string> LinkFreeWrites::allow(const std::string& path, bool folder)
{
    // For "a/b/c" this looks at "a", then "a/b"; the full path is judged after the loop.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string parent = path.substr(0, slash);
        if (realFolders.contains(parent))
            continue;
        const Found found = lookUp(parent);
        if (found == Found::Missing)
            return parent; // nothing below a missing folder exists yet
        if (found != Found::Folder)
            return std::nullopt;
        // Missing folders are not remembered, since they may exist by the next call.
        realFolders.insert(std::move(parent));
    }
    const Found itself = lookUp(path);
    if (itself == Found::Missing)
        return path;
    if (folder && itself == Found::Folder)
        return std::string();
    return std::nullopt;
}
