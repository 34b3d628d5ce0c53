#pragma once

#include <functional>
#include <string>

// The programs that check a bundle, by absolute path.
struct CheckTools {
    std::string codesign;
    std::string spctl;
    std::string checkBundleInfo;
};

// Refuses, by a ToolError, unless the bundle named like the target in the folder `work` verifies
// with codesign --verify --deep --strict, passes spctl --assess --type execute, and carries the
// agent's identifier and `version`. The checks run in `work`, named relative to it. Signature and
// signer are checked side by side, so that neither waits for the other to read every byte;
// `afterCheck` is called after each check.
void checkCopy(const CheckTools& tools, int work, const std::string& version, const std::function<void()>& afterCheck);

// Refuses unless the bundle named like the target in the folder `folder` carries `version`.
void checkVersion(const CheckTools& tools, int folder, const std::string& version);
