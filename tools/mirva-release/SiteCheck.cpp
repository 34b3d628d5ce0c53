/*
 * Runs the installer's checks over the records of a site, prints a line for each and then a total.
 * A failing record yields a reason instead of an exception, so the run goes on to the next one;
 * only a document that cannot be read ends it early. Texts from the document pass through
 * plainText before they are printed.
 */
#include "tools/mirva-release/SiteCheck.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/ReleaseDocument.h"
#include "tools/mirva-release/ReleaseSite.h"
#include "tools/mirva-release/WorkFolder.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace {

// A missing member shows as "?", a string without its quotes and any other value as its JSON text.
std::string field(const nlohmann::ordered_json& record, const char* key)
{
    if (!record.contains(key))
        return "?";
    return plainText(record[key].is_string() ? record[key].get<std::string>() : record[key].dump());
}

// The reason the record fails, or nothing when it passes.
std::string verdict(const nlohmann::ordered_json& record, ReleaseSite& site, const InstallerExpectations& expected,
    const WorkFolder& work)
{
    try {
        // Has to come first: the next line reads packageUrl and packageSize and converts them,
        // which relies on both being there with the right type.
        checkRecordFields(record);
        const std::string archive = site.archive(record["packageUrl"], record["packageSize"]);
        checkRecordArchive(record, archive, expected, work.path);
        // Only a download may be deleted; in a folder site this path is the published archive
        // itself. When a check throws, the download stays in the work folder.
        if (site.isRemote())
            std::filesystem::remove(archive);
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

} // namespace

std::string plainText(const std::string& text)
{
    std::string plain = text;
    // The cast keeps bytes above 0x7F from counting as negative and so as below 0x20; UTF-8
    // letters pass unchanged.
    for (char& character : plain)
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f)
            character = '?';
    return plain;
}

std::string recordLabel(const nlohmann::ordered_json& record, size_t index)
{
    return "record " + std::to_string(index + 1) + " (" + field(record, "channel") + ", build "
        + field(record, "buildNumber") + ", " + field(record, "versionName") + ")";
}

bool checkSite(const std::string& siteOrUrl, const InstallerExpectations& expected)
{
    const WorkFolder work;
    ReleaseSite site(siteOrUrl, work.path);
    const ReleaseDocument document = ReleaseDocument::parse(site.document());
    // One check per archive and version, whatever number of channels name it.
    std::map<std::tuple<std::string, std::string, std::string, std::string>, std::string> checked;
    size_t failures = 0;
    const nlohmann::ordered_json& records = document.records();
    for (size_t index = 0; index < records.size(); ++index) {
        const nlohmann::ordered_json& record = records[index];
        // The channel is left out of the key on purpose, while the version is in it, because the
        // same archive can fail for one version and pass for another.
        const auto archive = std::make_tuple(field(record, "packageUrl"), field(record, "packageHash"),
            field(record, "packageSize"), field(record, "versionName"));
        const auto known = checked.find(archive);
        // The assignment stores a new verdict and yields it at once. Failures are remembered too,
        // so each channel naming a broken archive reports the same reason.
        const std::string reason
            = known != checked.end() ? known->second : checked[archive] = verdict(record, site, expected, work);
        failures += reason.empty() ? 0 : 1;
        std::printf("%s %s%s\n", reason.empty() ? "ok    " : "FAILED", recordLabel(record, index).c_str(),
            reason.empty() ? "" : (": " + plainText(reason)).c_str());
    }
    std::printf("%zu of %zu records passed\n", records.size() - failures, records.size());
    // A document without records prints "0 of 0 records passed" and counts as passed.
    return failures == 0;
}
