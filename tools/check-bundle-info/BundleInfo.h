#pragma once

#include <optional>
#include <string>

// Any thread. The string stored under `key` in the info dictionary of the bundle folder `app`
// (Contents/Info.plist, XML or binary, a regular file of at most 1 MiB): its bytes as the property
// list holds them. Nothing when there is no such bundle, file, dictionary or key, or the value is
// no string.
std::optional<std::string> bundleInfoString(const std::string& app, const std::string& key);

// Any thread. Why bundleInfoString finds no info dictionary in `app` (the file cannot be read as
// it reads it, holds no property list, or no dictionary at its top); nothing when it finds one.
std::optional<std::string> bundleInfoProblem(const std::string& app);
