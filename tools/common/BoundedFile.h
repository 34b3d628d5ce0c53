#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small files the tools read and write whole (keys, manifests, signatures): never through a
// symbolic link in the last component, never more than a stated size.

// Reads the regular file `path` (relative to the folder `directory`, or AT_FDCWD) when it holds
// at most `limit` bytes. Throws ToolError otherwise.
std::string readBoundedFile(int directory, const std::string& path, size_t limit);

// Replaces or creates the regular file `name` in the folder `directory` with `bytes`, mode 0644.
// Throws ToolError when it cannot.
void writeWholeFile(int directory, const std::string& name, std::string_view bytes);
