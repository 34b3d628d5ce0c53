#pragma once

#include "tools/signature/BundleEntry.h"

#include <vector>

// Any thread; starts worker threads of its own. Fills in the SHA-256 digest of every file among
// `entries` (found by scanBundle in the open folder `bundle`), reading several files at once.
// Throws ToolError when a file cannot be read or is no longer the file the scan saw.
void computeDigests(int bundle, std::vector<BundleEntry>& entries);
