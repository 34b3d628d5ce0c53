/*
 * Splits a path at its slashes into views of the caller's characters, which must outlive the
 * result.
 */
#include "tools/common/PathComponents.h"

std::vector<std::string_view> pathComponents(std::string_view path)
{
    std::vector<std::string_view> components;
    if (path.empty())
        return components;
    for (size_t start = 0;;) {
        const size_t end = path.find('/', start);
        components.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return components;
        // For "a/", start becomes 2, the length, where substr() still gives an empty part.
        start = end + 1;
    }
}
