#pragma once

#include <memory>
#include <optional>
#include <string>

// The dictionary at the top of a bundle's Contents/Info.plist: XML or binary, a regular file of at
// most 1 MiB, never read through a symbolic link. Copies share the parsed dictionary; any thread
// may read it.
class InfoDictionary {
public:
    // Any thread. Reads the info dictionary of the bundle folder `app`; throws ToolError saying
    // why it has none (the file cannot be read, holds no property list, or no dictionary at its top).
    explicit InfoDictionary(const std::string& app);

    // The string stored under `key`: its bytes as the property list holds them. Nothing when there
    // is no such key or the value is no string (a number or date does not count).
    std::optional<std::string> string(const char* key) const;

private:
    std::shared_ptr<void> root; // a plist_t
};

// Any thread. The string stored under `key` in the info dictionary of the bundle folder `app`.
// Nothing when there is no such bundle, file, dictionary or key, or the value is no string.
std::optional<std::string> bundleInfoString(const std::string& app, const std::string& key);

// Any thread. Why bundleInfoString finds no info dictionary in `app` (the file cannot be read as
// it reads it, holds no property list, or no dictionary at its top); nothing when it finds one.
std::optional<std::string> bundleInfoProblem(const std::string& app);
