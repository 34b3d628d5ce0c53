#pragma once

#include "tools/install-bundle/StagedBundle.h"
#include "tools/install-bundle/TreeStream.h"

#include <functional>
#include <string>

// Copies the staged bundle into the folder `into` as `name`. A child process reads it through the
// bundle's descriptor and streams it to this process, which writes it by descriptor within
// `bounds`. Run as root, the child first drops to the owner of a bundle that is not root's: the
// owner's user and primary group, no supplementary groups, and none of root's descriptors, so
// that whatever the owner changes meanwhile, it reads only what the owner may read. Calls
// `afterEntry` after each entry written. Throws ToolError with the reader's or the writer's reason.
void copyAsOwner(const StagedBundle& staged, int into, const std::string& name, const TreeBounds& bounds,
    const std::function<void()>& afterEntry);
