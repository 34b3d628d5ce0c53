/*
 * Reduces an entry name to a plain relative path, then checks on disk that writing there passes
 * through no link. The first step is text only. The second relies on its form: with a leading
 * slash the first prefix would be empty, count as missing and end the check at once.
 */
#include "platform/tools/ditto/EntryPath.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>

namespace {

enum class Found { Missing, Folder, Other };

Found lookUp(const std::string& path)
{
    struct stat status { };
    // lstat describes a link itself, so a link to a folder is Other, not Folder.
    if (lstat(path.c_str(), &status) != 0)
        return Found::Missing;
    return S_ISDIR(status.st_mode) ? Found::Folder : Found::Other;
}

} // namespace

std::optional<std::string> entryPath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.size() > PATH_MAX)
        return std::nullopt;
    std::string path;
    size_t start = 0;
    while (start < name.size()) {
        // After the last slash find returns npos, which min cuts to the name's length. "a//./b/"
        // gives "a", "", ".", "b" and so "a/b"; "./" gives an empty path.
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

bool isWritableWithoutLinks(const std::string& path, bool folder)
{
    // For "a/b/c" this looks up "a", then "a/b"; the last component is judged below.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const Found parent = lookUp(path.substr(0, slash));
        if (parent == Found::Missing)
            return true; // nothing below a missing folder exists yet
        if (parent != Found::Folder)
            return false;
    }
    const Found itself = lookUp(path);
    return itself == Found::Missing || (folder && itself == Found::Folder);
}
