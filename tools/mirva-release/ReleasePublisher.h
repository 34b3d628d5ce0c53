#pragma once

#include "tools/mirva-release/PublishRequest.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// What a publish wrote.
struct PublishOutcome {
    nlohmann::ordered_json records; // one per channel, as written
    std::vector<std::string> notes; // what the publish did on purpose that it refuses by default
};

// Publishes `request`: checks the key and the bundle, signs and verifies a copy of the bundle in
// a private temporary folder, zips it, checks its records against the releases already published
// and adds the archive and one release record per channel to the site as one change
// (SiteTransaction). Throws ToolError, or another std::exception, on any refusal or failure, and
// then the site is as it was. `tools` is the folder holding codesign and ditto. One thread.
PublishOutcome publishRelease(const PublishRequest& request, const std::string& tools);

// The site path of the archive of build `buildNumber` made from the bundle named `appName`
// ("VelloaMIRVA.app") whose SHA-256 digest is `digest` (64 lower-case hexadecimal digits):
// archives/BUILD/FIRST-16-DIGITS/NAME.zip. The build number keeps it apart from every other
// release, the digits apart from another archive of the same build (another processor's, say).
std::string archivePath(std::int64_t buildNumber, const std::string& appName, const std::string& digest);

// `path` with every byte but the unreserved characters of RFC 3986 and "/" written as %XX, so
// that the URL of any file name parses.
std::string percentEncodedPath(const std::string& path);
