/*
 * Decides whether a new record may join the releases already published in its channel. It asks the
 * document first for the newest build and then for the records of the same build, and a conflict
 * either throws or, with the matching option, becomes a note. The document itself is only read
 * here.
 */
#include "tools/mirva-release/PublishedReleases.h"

#include "tools/common/ToolError.h"

#include <algorithm>
#include <optional>

namespace {

std::string build(std::int64_t number) { return "build " + std::to_string(number); }

bool sameRelease(const nlohmann::ordered_json& published, const nlohmann::ordered_json& record)
{
    // A published record without one of these members yields null, which equals no hash or version
    // text, so it counts as a different release.
    return published.value("packageHash", nlohmann::ordered_json()) == record["packageHash"]
        && published.value("versionName", nlohmann::ordered_json()) == record["versionName"];
}

} // namespace

std::vector<std::string> checkAgainstPublished(
    const ReleaseDocument& document, const nlohmann::ordered_json& record, const PublishRequest& request)
{
    std::vector<std::string> notes;
    const std::string channel = record["channel"];
    const std::int64_t number = record["buildNumber"];
    const std::optional<std::int64_t> newest = document.newestBuild(record);
    // With 12 as the newest, build 10 needs --allow-rollback, while 12 itself goes on to the check
    // below. An empty newest leaves nothing to roll back.
    if (newest && *newest > number) {
        const std::string what = build(number) + " is lower than " + build(*newest) + ", the newest in " + channel;
        if (!request.allowRollback)
            throw ToolError(what + ", so installers would never offer it; give --allow-rollback to publish it anyway");
        notes.push_back(what + ": published as --allow-rollback asks; installers offer " + build(*newest)
            + " as long as its record is there");
    }
    const std::vector<nlohmann::ordered_json> published = document.sameBuild(record);
    // Publishing the same archive and version again under its build number is no replacement and
    // needs no option.
    const bool replaces = std::any_of(published.begin(), published.end(),
        [&](const nlohmann::ordered_json& existing) { return !sameRelease(existing, record); });
    if (replaces) {
        const std::string what = channel + " already has " + build(number) + " with another archive or version";
        if (!request.allowReplace)
            throw ToolError(what + ", which users may be downloading; give --allow-replace to replace it");
        notes.push_back(what + ": replaced as --allow-replace asks");
    }
    return notes;
}
