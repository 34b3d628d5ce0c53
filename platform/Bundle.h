#pragma once

#include <QString>

#include <memory>
#include <optional>

class InfoDictionary;

// An application bundle as the installer reads it: a directory whose Contents/Info.plist (XML or
// binary) holds a dictionary. Only the info dictionary is read; nothing in the bundle is run.
class Bundle {
public:
    // Any thread. The bundle at `path`, or nothing when `path` is no directory or its Info.plist
    // is missing, a symbolic link, not a regular file, larger than 1 MiB, malformed or not a
    // dictionary.
    static std::optional<Bundle> open(const QString& path);

    // The CFBundleIdentifier value, when it is a string.
    std::optional<QString> bundleIdentifier() const;

    // The info-dictionary value for `key`, when it is a string; a number or date does not count.
    std::optional<QString> infoString(const char* key) const;

private:
    explicit Bundle(std::shared_ptr<const InfoDictionary> info)
        : info(std::move(info))
    {
    }

    std::shared_ptr<const InfoDictionary> info;
};
