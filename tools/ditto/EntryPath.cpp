#include "tools/ditto/EntryPath.h"

#include <algorithm>
#include <climits>

std::optional<std::string> entryPath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.size() > PATH_MAX)
        return std::nullopt;
    std::string path;
    size_t start = 0;
    while (start < name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component == "..")
            return std::nullopt;
        if (!component.empty() && component != ".") {
            if (!path.empty())
                path += '/';
            path += component;
        }
        start = end + 1;
    }
    return path;
}
