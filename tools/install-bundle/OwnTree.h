#pragma once

#include <string>

// Trees that the run made or took in its private folder, handled by descriptor without following
// any link. Only the runner can change them: the private folder is the runner's, mode 0700.

// Removes the entry `name` of `folder` and everything below it. A run of a user's first lets itself
// into folders it may not write, as the bundle's read-only folders are its own.
void removeTree(int folder, const std::string& name);

// Takes the group- and other-write bits, set-ID and sticky bits from every entry of the tree
// `name` in `folder`, and refuses, by a ToolError, a tree that holds a device, FIFO or socket.
void keepOwnerWritesOnly(int folder, const std::string& name);
