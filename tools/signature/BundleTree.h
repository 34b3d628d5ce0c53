#pragma once

#include "tools/common/FileDescriptor.h"
#include "tools/signature/BundleEntry.h"

#include <string>
#include <vector>

// The folder inside a bundle that holds its signature; a bundle's own manifest leaves it out.
inline constexpr const char* signatureFolderPath = "Contents/_CodeSignature";

// Any thread. Lists everything below the open bundle folder `bundle` without following links,
// sorted by path (byte order), leaving out the bundle's own signature folder. Files come without
// digests. Throws ToolError on anything that is not a folder, regular file or symbolic link, and
// beyond fixed bounds of depth, path length and entry count.
std::vector<BundleEntry> scanBundle(int bundle);

// The folders among `entries` that are bundles of their own (they hold Contents/Info.plist),
// deepest first.
std::vector<std::string> nestedBundles(const std::vector<BundleEntry>& entries);

// Any thread. Opens the folder `path` (as the bundle's entries name it, "" for the bundle itself)
// below the open folder `bundle`, following no link on the way. Throws ToolError when it cannot.
FileDescriptor openBundleFolder(int bundle, const std::string& path);

// Any thread. Opens the bundle folder at `path`, as the command line names it. Throws ToolError
// when it is no folder or cannot be opened.
FileDescriptor openBundle(const std::string& path);
