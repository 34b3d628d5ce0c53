#pragma once

#include "tools/common/FileDescriptor.h"

#include <string>
#include <vector>

// Opens the destination folder named by `components`, creating the folders that are missing,
// each inside the descriptor of the one above it; the result is an O_PATH descriptor. As root it
// refuses, by a ToolError and before creating anything, unless only root can change each folder
// from / down: a sticky folder only above the last existing one, the one it creates in. A run of
// a user's follows links as the user would.
FileDescriptor openDestination(const std::vector<std::string>& components, bool asRoot);
