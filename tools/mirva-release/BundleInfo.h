#pragma once

#include <optional>
#include <string>

// The two info-dictionary values a publisher's bundle must carry, read from its
// Contents/Info.plist (XML or binary) with libplist.
struct BundleInfo {
    std::optional<std::string> identifier; // CFBundleIdentifier, when it is a non-empty string
    std::optional<std::string> shortVersion; // CFBundleShortVersionString, when it is a string

    // Any thread. Throws ToolError when Contents/Info.plist is missing, not a regular file, over
    // 1 MiB, or not a property list holding a dictionary.
    static BundleInfo read(const std::string& app);
};
