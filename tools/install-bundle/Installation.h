#pragma once

#include "tools/install-bundle/CopyChecks.h"

#include <string>
#include <vector>

// What one run installs: the staged bundle's and the target's path components (absolute, checked,
// the target's last one the installed bundle's name) and the version the bundle must carry.
struct InstallRequest {
    CheckTools tools;
    std::vector<std::string> staged;
    std::vector<std::string> target;
    std::string version;
};

// Installs the staged bundle at the target: opens the staged bundle and the destination folder
// (creating it), takes the destination's lock, recovers what a killed run left, takes the bundle
// into a new private folder (moved when a user's run installs the user's own bundle, else copied
// with its owner's rights), checks the copy there, renames it into place and checks the target's version. Throws
// ToolError on every refusal, StopRequested on a stop request; the target then holds the old
// bundle as it was, or, after the rename, the new one.
void installBundle(const InstallRequest& request);
