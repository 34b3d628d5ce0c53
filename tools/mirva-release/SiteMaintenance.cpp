/*
 * Lists, withdraws, signs anew and prunes what a site already holds. The four public functions
 * open a SiteTransaction first and read the document through it, so its lock covers both the
 * reading and the change that follows. Withdrawing and refreshing stage the edited document and
 * commit it. Listing and pruning stage nothing, and pruning deletes files directly, so what it has
 * removed does not come back when a later step fails.
 */
#include "tools/mirva-release/SiteMaintenance.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/ArchiveLocation.h"
#include "tools/mirva-release/Interruption.h"
#include "tools/mirva-release/RecordSigner.h"
#include "tools/mirva-release/ReleaseDocument.h"
#include "tools/mirva-release/SiteCheck.h"
#include "tools/mirva-release/SiteTransaction.h"
#include "tools/release-protocol/ReleaseProtocol.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr const char* archivesFolder = "archives";

// Puts the document's path in front of a reading or parsing error, which would otherwise not say
// which site it concerns.
ReleaseDocument siteDocument(const SiteTransaction& transaction, const std::string& site)
{
    try {
        return ReleaseDocument::parse(transaction.document());
    } catch (const ToolError& error) {
        throw ToolError(site + "/" + releaseProtocol::documentPath + ": " + error.what());
    }
}

// Parsing guarantees only the product, platform, channel and build number, so a version, size or
// URL may be missing and shows as "-".
std::string cell(const nlohmann::ordered_json& record, const char* key)
{
    if (!record.contains(key))
        return "-";
    return plainText(record[key].is_string() ? record[key].get<std::string>() : record[key].dump());
}

// The site paths that the document's records name; a URL that names no path in a site names none.
std::set<std::string> namedArchives(const ReleaseDocument& document)
{
    std::set<std::string> named;
    for (const nlohmann::ordered_json& record : document.records()) {
        // Such a record passes the parser, which does not ask for a packageUrl, but it names no
        // file to keep.
        if (!record.contains("packageUrl") || !record["packageUrl"].is_string())
            continue;
        // Only a ToolError is passed over. Any other exception ends the prune here, before a file
        // has been removed.
        try {
            named.insert(archiveSitePath(record["packageUrl"]));
        } catch (const ToolError&) {
        }
    }
    return named;
}

void removeFile(const fs::path& path)
{
    // unlink removes a symbolic link itself, not the file it leads to.
    if (unlink(path.c_str()) != 0)
        throw ToolError(path.string() + ": cannot remove it: " + std::strerror(errno));
}

} // namespace

void listRecords(const std::string& site)
{
    const SiteTransaction transaction(site);
    const ReleaseDocument document = siteDocument(transaction, site);
    // The order has to match the headings in the next line, as cells and headings are paired by
    // position.
    constexpr std::array<const char*, 5> keys { "channel", "versionName", "buildNumber", "packageSize", "packageUrl" };
    std::vector<std::array<std::string, 5>> rows { { "CHANNEL", "VERSION", "BUILD", "SIZE", "ARCHIVE" } };
    for (const nlohmann::ordered_json& record : document.records())
        rows.push_back({ cell(record, keys[0]), cell(record, keys[1]), cell(record, keys[2]), cell(record, keys[3]),
            cell(record, keys[4]) });
    // The headings take part in the measuring: builds 7 and 1200 under "BUILD" give a width of 5.
    std::array<size_t, 5> widths {};
    for (const auto& row : rows)
        for (size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    // Texts are aligned left, the build and the size right. The last column needs no width, as
    // nothing follows it.
    for (const auto& row : rows)
        std::printf("%-*s  %-*s  %*s  %*s  %s\n", int(widths[0]), row[0].c_str(), int(widths[1]), row[1].c_str(),
            int(widths[2]), row[2].c_str(), int(widths[3]), row[3].c_str(), row[4].c_str());
}

nlohmann::ordered_json withdrawRecords(const std::string& site, const std::string& channel, std::int64_t buildNumber)
{
    SiteTransaction transaction(site);
    ReleaseDocument document = siteDocument(transaction, site);
    nlohmann::ordered_json removed = document.remove(channel, buildNumber);
    // Thrown before anything is staged, so a mistyped channel or build leaves the site as it was.
    if (removed.empty())
        throw ToolError(site + "/" + releaseProtocol::documentPath + " has no record of channel " + channel
            + " with build " + std::to_string(buildNumber));
    // Withdrawing the last record is allowed and writes a document with an empty data array.
    transaction.stageDocument(document.text());
    transaction.commit();
    return removed;
}

nlohmann::ordered_json refreshRecords(const std::string& site, const RecordSigner& signer)
{
    SiteTransaction transaction(site);
    ReleaseDocument document = siteDocument(transaction, site);
    // Also reached when the document's text is empty, since parsing turns that into a document
    // without records.
    if (document.records().empty())
        throw ToolError(site + "/" + releaseProtocol::documentPath + " holds no record to sign");
    try {
        // Signs the records in place through the non-const records(), so the text rendered below
        // carries the new signatures.
        signer.sealAll(document.records());
    } catch (const ToolError& error) {
        throw ToolError(site + "/" + releaseProtocol::documentPath + ": " + error.what());
    }
    transaction.stageDocument(document.text());
    // The last chance to stop; after this the commit goes ahead.
    throwIfInterrupted();
    transaction.commit();
    return document.records();
}

std::vector<std::string> pruneArchives(const std::string& site)
{
    // Nothing is staged: the transaction holds the lock, so that no publish is halfway meanwhile.
    const SiteTransaction transaction(site);
    // A document that cannot be read throws here, before any file is touched. One without records
    // names nothing, so every file under archives is then removed.
    const std::set<std::string> named = namedArchives(siteDocument(transaction, site));
    const fs::path root = fs::path(site) / archivesFolder;
    std::vector<std::string> removed;
    // The folder may not exist yet, and the directory iterator would throw on it.
    if (!fs::exists(fs::symlink_status(root)))
        return removed;
    std::vector<fs::path> folders;
    std::vector<fs::path> unnamed;
    // Paths are only collected here and removed later, so the tree does not change under the
    // iterator. is_directory follows links, hence the second test: a link to a folder is treated
    // as a file. For site "s", "s/archives/42/ab/A.zip" is compared as "archives/42/ab/A.zip", the
    // form the records' paths have.
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry)
        if (entry->is_directory() && !entry->is_symlink())
            folders.push_back(entry->path());
        else if (!named.contains((fs::path(archivesFolder) / entry->path().lexically_relative(root)).string()))
            unnamed.push_back(entry->path());
    for (const fs::path& file : unnamed) {
        removeFile(file);
        removed.push_back((fs::path(archivesFolder) / file.lexically_relative(root)).string());
    }
    // The deepest first, so that a folder emptied of folders goes too; a folder still in use stays.
    std::sort(folders.begin(), folders.end(),
        [](const fs::path& one, const fs::path& other) { return one.string().size() > other.string().size(); });
    // The result is ignored on purpose: rmdir refuses a folder that still holds something, which
    // is the test for being in use. A path is longer than its parent's, so "archives/42/ab" is
    // tried before "archives/42". The iterator does not yield the archives folder itself, so that
    // one stays.
    for (const fs::path& folder : folders)
        rmdir(folder.c_str());
    return removed;
}
