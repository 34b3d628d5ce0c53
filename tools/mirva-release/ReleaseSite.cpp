/*
 * Hands the checker a site's document and archives, whether the site is a local folder or an https
 * address. Remote files are downloaded by curl into the work folder, while a folder's files are
 * used where they lie. A path returned by archive may therefore be the site's own file, which a
 * caller must not delete unless isRemote is true.
 */
#include "tools/mirva-release/ReleaseSite.h"

#include "BuildSettings.h"
#include "tools/common/BoundedFile.h"
#include "tools/common/ToolError.h"
#include "tools/mirva-release/ArchiveLocation.h"
#include "tools/mirva-release/ChildTool.h"
#include "tools/mirva-release/SiteTransaction.h"
#include "tools/release-protocol/ReleaseProtocol.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// What an installer reads of a release document.
constexpr std::int64_t documentLimit = std::int64_t(releaseProtocol::answerLimit);
// curl's exit statuses for a file larger than --max-filesize, and for an HTTP error status.
constexpr int curlTooLarge = 63;
constexpr int curlHttpError = 22;

bool isAddress(const std::string& text) { return text.starts_with("https://"); }

} // namespace

ReleaseSite::ReleaseSite(std::string siteOrUrl, std::filesystem::path work)
    : location(std::move(siteOrUrl))
    , work(std::move(work))
{
    while (isRemote() && location.ends_with('/'))
        location.pop_back();
}

bool ReleaseSite::isRemote() const { return isAddress(location); }

void ReleaseSite::fetch(const std::string& url, const std::string& into, std::int64_t limit) const
{
    // With --fail an HTTP error ends in status 22; without it curl would save the server's error
    // page as if it were the file. --proto-redir holds redirects to HTTPS as well.
    const int status = childToolStatus(MIRVA_CURL_PATH,
        { "--fail", "--silent", "--show-error", "--location", "--proto", "=https", "--proto-redir", "=https",
            "--max-filesize", std::to_string(limit), "--header", "Cache-Control: no-cache", "--output", into, url });
    if (status == curlTooLarge)
        throw ToolError(url + ": the server sends more than " + std::to_string(limit) + " bytes");
    if (status == curlHttpError)
        throw ToolError(url + ": the server answers with an HTTP error (curl exit status 22)");
    if (status != 0)
        throw ToolError(url + ": cannot fetch it (curl exit status " + std::to_string(status) + ")");
}

std::string ReleaseSite::document() const
{
    const std::string path = isRemote() ? (work / "releases").string() : location + "/" + releaseProtocol::documentPath;
    if (isRemote())
        fetch(location + "/" + releaseProtocol::documentPath, path, documentLimit);
    // Both kinds of site end in this bounded read, so a folder's document is held to the same
    // limit as a fetched one.
    return readBoundedFile(AT_FDCWD, path, size_t(documentLimit));
}

std::string ReleaseSite::archive(const std::string& packageUrl, std::int64_t size)
{
    if (isRemote()) {
        // The counter gives each download its own name, archive-1.zip, then archive-2.zip, so a
        // file left by an earlier check is not overwritten.
        const std::string path = (work / ("archive-" + std::to_string(++fetched) + ".zip")).string();
        fetch(packageUrl, path, size);
        return path;
    }
    const std::string relative = archiveSitePath(packageUrl);
    const std::string path = location + "/" + relative;
    struct stat status { };
    // lstat does not follow links, so a symbolic link is refused even when it leads to a regular
    // file.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw ToolError(relative + ": no such file in " + location);
    return path;
}
