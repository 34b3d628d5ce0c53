#pragma once

#include "tools/common/FileDescriptor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

// Folders reached from / one component at a time, each opened from the descriptor of the one
// above it, so that every decision about a folder is made on the descriptor that later actions
// use, and renaming a path meanwhile changes nothing the run holds.

// The components of `path` when it is absolute and free of empty, "." and ".." components.
std::optional<std::vector<std::string>> checkedComponents(std::string_view path);

// One open folder on the way down (an O_PATH descriptor) and its status as opened.
struct OpenFolder {
    FileDescriptor descriptor;
    struct stat status;
};

// The folders from / down along `components`, as far as they exist. A component that is a link
// ends the walk with a ToolError unless `followLinks`; so does one that is no folder.
struct FolderWalk {
    std::vector<OpenFolder> existing; // "/" first
    std::vector<std::string> missing; // the components below the last existing folder
};
FolderWalk walkFromRoot(const std::vector<std::string>& components, bool followLinks);

// Whether no one but root can change the folder with `status`: owned by root and writable by no
// one else, or, where `stickyAllowed`, a sticky folder in which others cannot rename root's entries.
bool onlyRootCanChange(const struct stat& status, bool stickyAllowed);
