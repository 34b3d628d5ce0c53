/*
 * Keeps a small list of accepted releases in memory and mirrors it to a JSON file. The constructor
 * fills the list with the entries that pass its checks, last() answers from the list alone, and
 * remember() changes the list first and then rewrites the whole file from it. A failed write
 * therefore still leaves the new acceptance in this object, though not on disk.
 */
#include "release/AcceptedRecords.h"

#include "base/CacheLayout.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "tools/common/BoundedFile.h"
#include "tools/common/ToolError.h"
#include "tools/release-protocol/RecordTime.h"
#include "tools/release-protocol/ReleaseRecord.h"
#include "tools/release-protocol/WholeNumber.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

using nlohmann::json;

namespace {

// The file's text, or nothing when it is missing, a link, no plain file or too large.
std::optional<std::string> fileText(const QString& path)
{
    try {
        return readBoundedFile(AT_FDCWD, QFile::encodeName(path).toStdString(), AcceptedRecords::sizeLimit);
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

// An absent member and one that is no string both give nothing, so get is never called on a wrong
// type, which would throw.
std::optional<std::string> text(const json& entry, const char* name)
{
    const auto member = entry.find(name);
    return member != entry.end() && member->is_string() ? std::optional(member->get<std::string>()) : std::nullopt;
}

} // namespace

AcceptedRecords::AcceptedRecords(const QString& cacheFolder)
    : path(cacheFolder + QLatin1Char('/') + CacheLayout::acceptedReleasesFileName())
{
    const std::optional<std::string> content = fileText(path);
    if (!content)
        return;
    // Nesting is bounded by the file's size; the parser throws nothing when asked not to.
    const json list = json::parse(*content, nullptr, false);
    // Text that does not parse yields a discarded value, which is no array either, so it ends here
    // too.
    if (!list.is_array())
        return;
    for (const json& entry : list) {
        if (!entry.is_object())
            continue;
        const std::optional<std::string> productCode = text(entry, "productCode");
        const std::optional<std::string> platform = text(entry, "platform");
        const std::optional<std::string> channel = text(entry, "channel");
        const std::optional<std::string> signedAt = text(entry, "signedAt");
        const auto build = entry.find("buildNumber");
        const std::optional<std::int64_t> buildNumber = build == entry.end() ? std::nullopt : wholeNumber(*build);
        // The time is parsed only as a check and kept as text. last() depends on this, as it
        // dereferences recordTime's result without testing it.
        if (productCode && platform && channel && signedAt && buildNumber && recordTime(*signedAt))
            entries.push_back({ *productCode, *platform, *channel, *buildNumber, *signedAt });
    }
}

std::optional<AcceptedRecords::Acceptance> AcceptedRecords::last(
    const ReleaseRecord& record, std::int64_t latestSignedAt) const
{
    for (const Entry& entry : entries) {
        if (entry.productCode != record.productCode || entry.platform != record.platform
            || entry.channel != record.channel)
            continue;
        // The first match decides: if it was signed too late, the answer is nothing and later
        // entries are not consulted.
        const std::int64_t signedAt = *recordTime(entry.signedAt);
        return signedAt <= latestSignedAt ? std::optional(Acceptance { entry.buildNumber, signedAt }) : std::nullopt;
    }
    return std::nullopt;
}

// `signedAt` must be a text that recordTime can read, because last() will dereference the result
// for this entry.
void AcceptedRecords::remember(const ReleaseRecord& record, const std::string& signedAt)
{
    // Erasing before inserting leaves one entry per product, platform and channel.
    std::erase_if(entries, [&record](const Entry& entry) {
        return entry.productCode == record.productCode && entry.platform == record.platform
            && entry.channel == record.channel;
    });
    entries.insert(
        entries.begin(), { record.productCode, record.platform, record.channel, record.buildNumber, signedAt });
    // New entries go to the front, so the cut drops the one accepted longest ago: 16 others plus
    // this one make 17, and the last goes. min keeps resize from adding blank entries to a shorter
    // list.
    entries.resize(std::min(entries.size(), entriesLimit));
    json list = json::array();
    for (const Entry& entry : entries)
        list.push_back({ { "productCode", entry.productCode }, { "platform", entry.platform },
            { "channel", entry.channel }, { "buildNumber", entry.buildNumber }, { "signedAt", entry.signedAt } });
    const std::string written = list.dump() + "\n";
    // Written beside its place and renamed over it, which replaces whatever is there, a link
    // included, rather than writing through it.
    QTemporaryFile file(
        QFileInfo(path).absolutePath() + QLatin1Char('/') + CacheLayout::acceptedReleasesTemporaryTemplate());
    // flush hands Qt's buffer to the system and fsync waits for the disk, both before the rename,
    // so that the final name does not come to stand for half-written content. On failure the
    // temporary file removes itself.
    if (!file.open() || file.write(written.data(), qint64(written.size())) != qint64(written.size()) || !file.flush()
        || fsync(file.handle()) != 0)
        return;
    try {
        moveFile(file.fileName(), path);
        // Reached only once the move has succeeded; if it throws, auto-removal stays on and the
        // temporary file is deleted.
        file.setAutoRemove(false);
    } catch (const PlatformError&) {
    }
}
