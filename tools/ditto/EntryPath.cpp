/*
 * Rebuilds an entry's name from the components worth keeping, so "./a//b/" becomes "a/b", while
 * "a/../b" is refused rather than resolved.
 */
#include "tools/ditto/EntryPath.h"

#include "tools/common/PathComponents.h"

#include <climits>

std::optional<std::string> entryPath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.size() > PATH_MAX)
        return std::nullopt;
    std::string path;
    for (const std::string_view component : pathComponents(name)) {
        if (component == "..")
            return std::nullopt;
        if (!component.empty() && component != ".") {
            // No slash goes in front of the first one, so the result stays relative.
            if (!path.empty())
                path += '/';
            path += component;
        }
    }
    return path;
}
