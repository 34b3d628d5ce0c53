#pragma once

#include <string>

// The path inside a release site of the archive that a record's `packageUrl` names: the URL's
// path without its leading "/", percent-decoded ("https://host:8443/archives/1/ab/V%20A.zip" gives
// "archives/1/ab/V A.zip"). The site is the root of its host, so the path alone says where the
// file lies, whatever host the URL names. Throws ToolError when the URL is no https:// URL with a
// path, or its path has a query, a fragment, a bad escape, a NUL, or an empty, "." or ".." part.
// Any thread.
std::string archiveSitePath(const std::string& packageUrl);
