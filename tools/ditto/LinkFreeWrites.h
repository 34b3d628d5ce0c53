#pragma once

#include <optional>
#include <string>
#include <unordered_set>

// Decides, relative to the current folder, whether an entry's path can be written without going
// through a symbolic link, remembering the folders already seen to be real folders: during an
// extraction nothing turns an existing folder into a link, because no entry may replace anything.
class LinkFreeWrites {
public:
    // Whether every folder on the way to `path` (from entryPath) is a real folder or missing, and
    // `path` itself is missing or, when `folder` is set, already a real folder. When it is, the
    // topmost path that writing `path` creates (the first missing folder on the way, or `path`),
    // "" when it creates nothing; otherwise nothing.
    std::optional<std::string> allow(const std::string& path, bool folder);

private:
    std::unordered_set<std::string> realFolders;
};
