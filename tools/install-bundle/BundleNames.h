#pragma once

#include "InstalledLayout.h"

#include <string_view>

// The names the run gives in the destination folder.
namespace bundleNames {
// The installed bundle, always, whatever the staged one is called.
inline constexpr std::string_view app = installedAppName;
// A run's private folder, followed by a random part; a killed run's is found by this start.
inline constexpr std::string_view privateFolderPrefix = ".VelloaMIRVA.app.install.";
// In the private folder: the old bundle, between the two renames that replace it where the file
// system cannot exchange names.
inline constexpr std::string_view previous = "previous.app";
// The lock file of the runs on one destination.
inline constexpr std::string_view lock = ".VelloaMIRVA.app.lock";
} // namespace bundleNames
