#include "tools/signature/LinkContainment.h"

#include "tools/common/PathComponents.h"

#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the kernel follows in one lookup.
constexpr int maxLinksFollowed = 40;

void appendComponents(const std::string& text, std::deque<std::string>& components, bool atFront)
{
    std::vector<std::string> parts;
    for (const std::string_view part : pathComponents(text)) {
        if (!part.empty())
            parts.emplace_back(part);
    }
    if (atFront)
        components.insert(components.begin(), parts.begin(), parts.end());
    else
        components.insert(components.end(), parts.begin(), parts.end());
}

std::string joined(const std::vector<std::string>& components)
{
    std::string path;
    for (const std::string& component : components)
        path += (path.empty() ? "" : "/") + component;
    return path;
}

// The text of the link at `path`, or nothing when `path` is no link (missing or another kind).
bool readLinkAt(int bundle, const std::string& path, std::string& text)
{
    struct stat status { };
    if (fstatat(bundle, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode))
        return false;
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlinkat(bundle, path.c_str(), buffer, sizeof buffer);
    if (length < 0 || length > PATH_MAX)
        return false;
    text.assign(buffer, size_t(length));
    return true;
}

} // namespace

bool linkStaysInside(int bundle, const std::string& path, const std::string& target)
{
    std::vector<std::string> resolved; // the place reached so far, from the bundle down
    std::deque<std::string> pending;
    appendComponents(path, pending, false);
    pending.pop_back(); // the link's own name: its target starts from the link's folder
    resolved.assign(pending.begin(), pending.end());
    pending.clear();
    if (target.empty() || target.front() == '/')
        return false;
    appendComponents(target, pending, false);

    int followed = 0;
    while (!pending.empty()) {
        const std::string component = pending.front();
        pending.pop_front();
        if (component == ".")
            continue;
        if (component == "..") {
            if (resolved.empty())
                return false;
            resolved.pop_back();
            continue;
        }
        resolved.push_back(component);
        std::string text;
        if (!readLinkAt(bundle, joined(resolved), text))
            continue;
        if (++followed > maxLinksFollowed || text.empty() || text.front() == '/')
            return false;
        resolved.pop_back();
        appendComponents(text, pending, true);
    }
    return true;
}
