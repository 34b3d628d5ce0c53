#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A release site as `mirva-release check` reads it: the SITE folder that is published into, or
// the https:// address where it is served, read as an installer reads it (the system's curl,
// HTTPS only, redirects included; CURL_CA_BUNDLE and the rest of the environment reach curl).
// One thread.
class ReleaseSite {
public:
    // `siteOrUrl` starting with "https://" is an address (with or without a trailing "/"), any
    // other text a folder. Fetched files go into the folder `work`.
    ReleaseSite(std::string siteOrUrl, std::filesystem::path work);

    bool isRemote() const;

    // The release document's text. Throws ToolError when it cannot be read or fetched, or is
    // larger than an installer reads.
    std::string document() const;

    // A file holding the archive that `packageUrl` names: in a folder, the site's own file at the
    // URL's path; at an address, a fetched copy, which curl stops beyond `size` bytes. Throws
    // ToolError when there is none.
    std::string archive(const std::string& packageUrl, std::int64_t size);

private:
    void fetch(const std::string& url, const std::string& into, std::int64_t limit) const;

    std::string location;
    std::filesystem::path work;
    int fetched = 0;
};
