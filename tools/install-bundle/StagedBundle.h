#pragma once

#include "tools/common/FileDescriptor.h"

#include <string>
#include <vector>

#include <sys/stat.h>

// The staged bundle, opened once, never through a link in its own name, and its status as
// opened: its owner decides whose rights read it.
struct StagedBundle {
    FileDescriptor parent; // O_PATH
    FileDescriptor bundle; // open for reading
    std::string name;
    struct stat status;
};

// Opens the bundle at `components` (absolute, checked). As root it walks from / without following
// any link and refuses, by a ToolError, unless each folder above the bundle is one that only root
// or the bundle's owner can change (a sticky folder, whose entries others cannot rename, included):
// no one else can then put another tree in its place. A run of a user's follows links above the
// bundle as the user would.
StagedBundle openStagedBundle(const std::vector<std::string>& components, bool asRoot);
