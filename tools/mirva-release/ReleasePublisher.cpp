/*
 * Signs a copy of an app bundle, zips it and enters it into a site's release document. The work on
 * the bundle is done in a temporary folder before the site is opened, so a refused bundle or a
 * failed signature never reaches the site. The document is then edited in memory, one record per
 * channel, and rendered before the archive and the document are staged and committed together. A
 * dry run leaves just before the staging.
 */
#include "tools/mirva-release/ReleasePublisher.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/ArchiveFacts.h"
#include "tools/mirva-release/BundleCheck.h"
#include "tools/mirva-release/ChildTool.h"
#include "tools/mirva-release/DryRun.h"
#include "tools/mirva-release/EntryTimes.h"
#include "tools/mirva-release/Interruption.h"
#include "tools/mirva-release/KeyPairFiles.h"
#include "tools/mirva-release/PublishedReleases.h"
#include "tools/mirva-release/RecordSigner.h"
#include "tools/mirva-release/ReleaseDocument.h"
#include "tools/mirva-release/SiteTransaction.h"
#include "tools/mirva-release/TreeCopy.h"
#include "tools/mirva-release/WorkFolder.h"
#include "tools/release-protocol/ReleaseProtocol.h"
#include "tools/release-protocol/ReleaseRecord.h"
#include "tools/signature/Ed25519Key.h"

#include <optional>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr size_t archiveDigitsInPath = 16;

// "VelloaMIRVA.app" for "…/VelloaMIRVA.app" and "…/VelloaMIRVA.app/".
std::string appName(const std::string& app)
{
    // The added slash makes both spellings end alike: "x/A.app" and "x/A.app/" normalize to
    // "x/A.app/", whose parent path is "x/A.app" and whose file name is then "A.app". Without it,
    // a trailing slash would give an empty name.
    return fs::path(app + "/").lexically_normal().parent_path().filename().string();
}

ReleaseDocument currentDocument(const SiteTransaction& site, const std::string& sitePath)
{
    // parse sees only a text, so its errors cannot say where that came from; the document's path
    // is put in front here.
    try {
        return ReleaseDocument::parse(site.document());
    } catch (const ToolError& error) {
        throw ToolError(sitePath + "/" + releaseProtocol::documentPath + ": " + error.what());
    }
}

// The members are given by position, so their order matters. Only the channel differs between the
// records of one publish; the URL, digest and size are shared.
nlohmann::ordered_json record(
    const PublishRequest& request, const std::string& channel, const std::string& url, const ArchiveFacts& facts)
{
    return encodeReleaseRecord({ releaseProtocol::productCode, releaseProtocol::platform, channel, request.version,
        request.buildNumber, url, std::nullopt, facts.digest, facts.size });
}

} // namespace

std::string archivePath(std::int64_t buildNumber, const std::string& appName, const std::string& digest)
{
    // Cuts off the last extension only: "VelloaMIRVA.app" has 15 characters and ".app" 4, which
    // leaves the 11 of "VelloaMIRVA". A name without an extension is kept whole.
    const std::string stem = appName.substr(0, appName.size() - fs::path(appName).extension().string().size());
    return "archives/" + std::to_string(buildNumber) + "/" + digest.substr(0, archiveDigitsInPath) + "/" + stem
        + ".zip";
}

std::string percentEncodedPath(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char character : path) {
        // A plain char may be signed, and a byte above 0x7F would then give a negative index into
        // hex. A space becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
        const auto byte = static_cast<unsigned char>(character);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_' || byte == '~' || byte == '/')
            encoded += character;
        else
            encoded += { '%', hex[byte >> 4], hex[byte & 0xf] };
    }
    return encoded;
}

PublishOutcome publishRelease(const PublishRequest& request, const std::string& tools)
{
    // The result is not used: the call is here so that an unusable key stops the publish before
    // the bundle is copied and zipped.
    KeyPairFiles::readPrivate(request.keyPath);
    // Without a record key the signer stays empty, and both signing steps below are skipped.
    const std::optional<RecordSigner> signer = request.recordKeyPath.empty()
        ? std::nullopt
        : std::optional<RecordSigner>(std::in_place, request.recordKeyPath, request.validDays);
    checkBundle(request);

    const WorkFolder work;
    const std::string name = appName(request.app);
    const std::string copy = (work.path / name).string();
    const std::string archive = (work.path / "release.zip").string();
    // Signing changes the bundle it is given, so it works on a copy and the publisher's own bundle
    // stays as it is.
    copyTree(request.app, copy);
    runChildTool(tools + "/codesign", { "--sign", request.keyPath, copy });
    runChildTool(tools + "/codesign", { "--verify", "--deep", "--strict", copy });
    // Fixed times, and the zip's DOS times written in UTC whatever the publisher's time zone
    // (ditto inherits this process's): the same bundle, key and version give the same archive.
    setTimesThroughout(copy, archiveEntryTime);
    // Stays set for the rest of the process and for each child started later. No other thread may
    // be reading the environment meanwhile.
    setenv("TZ", "UTC0", 1);
    runChildTool(tools + "/ditto", { "-c", "-k", "--keepParent", copy, archive });
    const ArchiveFacts facts = archiveFacts(archive);

    const std::string path = archivePath(request.buildNumber, name, facts.digest);
    const std::string url = request.baseUrl + "/" + percentEncodedPath(path);
    // The document must be read through the transaction that later commits it; otherwise another
    // publish could change it in between and its records would be lost.
    SiteTransaction site(request.site);
    ReleaseDocument document = currentDocument(site, request.site);
    PublishOutcome outcome { nlohmann::ordered_json::array(), {} };
    for (const std::string& channel : request.channels) {
        nlohmann::ordered_json added = record(request, channel, url, facts);
        if (signer)
            signer->seal(added);
        // Each record joins the document before the next channel is checked, so later checks also
        // see the records that this publish has added.
        const std::vector<std::string> notes = checkAgainstPublished(document, added, request);
        outcome.notes.insert(outcome.notes.end(), notes.begin(), notes.end());
        document.put(added);
        outcome.records.push_back(added);
    }
    // Goes over the whole document, records of earlier publishes included, so it has to follow the
    // last put.
    if (signer)
        signer->sealAll(document.records());
    // Rendered before anything is staged, so that a document that cannot be written leaves the
    // site untouched.
    const std::string text = document.text();
    // By now the document has been checked and rendered, so a dry run meets the same refusals up
    // to this point, and nothing has been staged.
    if (request.dryRun)
        return checkedDryRun(std::move(outcome), archive, request, tools, work.path);
    site.stageArchive(archive, path);
    throwIfInterrupted();
    site.stageDocument(text);
    // The last moment to stop: from here the publish goes through.
    throwIfInterrupted();
    site.commit();
    return outcome;
}
