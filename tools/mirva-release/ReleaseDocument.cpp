/*
 * Reads, edits and writes the JSON list of releases in memory, without touching the disk. parse
 * checks each record once, and the comparison helpers rely on that check: they read the four
 * identifying members without asking whether they are there, so a record passed in by a caller
 * must hold them too. put and remove change the array, newestBuild and sameBuild only look at it,
 * and text turns the result back into a string. Storage and signing are left to the callers.
 */
#include "tools/mirva-release/ReleaseDocument.h"

#include "tools/common/ToolError.h"
#include "tools/release-protocol/ReleaseProtocol.h"

#include <algorithm>
#include <iterator>

namespace {

// Each contains comes before the lookup of the same key, because operator[] on a const object must
// not be given a missing key. A build number of 7 passes, 7.0 does not: the parser stores it as a
// floating-point number.
bool isRecord(const nlohmann::ordered_json& record)
{
    return record.is_object() && record.contains("productCode") && record["productCode"].is_string()
        && record.contains("platform") && record["platform"].is_string() && record.contains("channel")
        && record["channel"].is_string() && record.contains("buildNumber") && record["buildNumber"].is_number_integer();
}

// The three members together make a channel here, so the same channel name on another platform is
// counted, trimmed and replaced separately.
bool sameChannel(const nlohmann::ordered_json& one, const nlohmann::ordered_json& other)
{
    return one["productCode"] == other["productCode"] && one["platform"] == other["platform"]
        && one["channel"] == other["channel"];
}

std::int64_t buildNumber(const nlohmann::ordered_json& record) { return record["buildNumber"].get<std::int64_t>(); }

bool sameBuildOf(const nlohmann::ordered_json& one, const nlohmann::ordered_json& other)
{
    return sameChannel(one, other) && buildNumber(one) == buildNumber(other);
}

// The parsed text, refused as soon as it nests deeper than `limit`, before it is all read.
nlohmann::ordered_json parsedWithin(std::string_view text, int limit)
{
    // The parser calls this with the depth outside the value being opened, 0 for the outermost.
    // With a limit of 64 the 64th level opens at depth 63 and passes; the 65th opens at 64 and
    // throws.
    const nlohmann::ordered_json::parser_callback_t bound
        = [limit](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json&) {
              const bool opens = event == nlohmann::ordered_json::parse_event_t::object_start
                  || event == nlohmann::ordered_json::parse_event_t::array_start;
              if (opens && depth >= limit)
                  throw ToolError("nests arrays and objects deeper than " + std::to_string(limit) + " levels");
              // Returning false would silently leave the value out of the result.
              return true;
          };
    // The false turns off the parser's own exceptions. Malformed text then gives a discarded
    // value, which is not an object, so parse refuses it with the same message as a wrong shape.
    return nlohmann::ordered_json::parse(text, bound, false);
}

} // namespace

ReleaseDocument::ReleaseDocument(nlohmann::ordered_json document)
    : document(std::move(document))
{
}

ReleaseDocument ReleaseDocument::parse(std::string_view text)
{
    // Only a text of no bytes at all counts as a new document; one holding just a newline fails in
    // the parser and is refused.
    if (text.empty())
        return ReleaseDocument({ { "code", 0 }, { "data", nlohmann::ordered_json::array() } });
    nlohmann::ordered_json document = parsedWithin(text, nestingLimit);
    if (!document.is_object() || !document.contains("data") || !document["data"].is_array())
        throw ToolError("not a release document ({\"code\": 0, \"data\": [...]})");
    const auto& data = document["data"];
    const auto broken = std::find_if_not(data.begin(), data.end(), isRecord);
    // Records are counted from 1 in the message: a broken second element has index 1 and is
    // reported as record 2.
    if (broken != data.end())
        throw ToolError("record " + std::to_string(broken - data.begin() + 1)
            + " has no productCode, platform, channel or whole buildNumber");
    return ReleaseDocument(std::move(document));
}

// `record` must not refer to an element of this document's own array: appending and erasing move
// elements, and dropOldest still reads it afterwards.
void ReleaseDocument::put(const nlohmann::ordered_json& record)
{
    auto& data = document["data"];
    const auto isSame = [&](const nlohmann::ordered_json& existing) { return sameBuildOf(existing, record); };
    const auto first = std::find_if(data.begin(), data.end(), isSame);
    if (first == data.end()) {
        data.push_back(record);
    } else {
        *first = record;
        // The search starts after the replaced record, which matches as well and would otherwise
        // be erased. Putting build 7 into builds 7, 8, 7 leaves 7, 8.
        data.erase(std::remove_if(std::next(first), data.end(), isSame), data.end());
    }
    // Runs after the insertion, so the new record competes too: build 90 put into a channel that
    // holds builds 101 to 120 makes 21 records and is itself the one dropped.
    dropOldest(record);
}

nlohmann::ordered_json ReleaseDocument::remove(const std::string& channel, std::int64_t number)
{
    // A record with just the identifying members, so that sameChannel can compare it with the
    // stored ones.
    const nlohmann::ordered_json named
        = { { "productCode", releaseProtocol::productCode }, { "platform", releaseProtocol::platform }, { "channel", channel }, { "buildNumber", number } };
    nlohmann::ordered_json removed = nlohmann::ordered_json::array();
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    // The conditional picks one of the two arrays by reference, so each record lands in exactly
    // one of them and both keep document order. An empty `removed` tells the caller that nothing
    // matched.
    for (const nlohmann::ordered_json& record : document["data"])
        (sameChannel(record, named) && buildNumber(record) == number ? removed : kept).push_back(record);
    document["data"] = std::move(kept);
    return removed;
}

std::optional<std::int64_t> ReleaseDocument::newestBuild(const nlohmann::ordered_json& record) const
{
    std::optional<std::int64_t> newest;
    // The first match is compared with itself, so no invented starting value can win; without a
    // match the result stays empty.
    for (const nlohmann::ordered_json& existing : records())
        if (sameChannel(existing, record))
            newest = std::max(newest.value_or(buildNumber(existing)), buildNumber(existing));
    return newest;
}

std::vector<nlohmann::ordered_json> ReleaseDocument::sameBuild(const nlohmann::ordered_json& record) const
{
    std::vector<nlohmann::ordered_json> found;
    std::copy_if(records().begin(), records().end(), std::back_inserter(found),
        [&](const nlohmann::ordered_json& existing) { return sameBuildOf(existing, record); });
    return found;
}

void ReleaseDocument::dropOldest(const nlohmann::ordered_json& record)
{
    auto& data = document["data"];
    const auto inChannel = [&](const nlohmann::ordered_json& existing) { return sameChannel(existing, record); };
    // One pass is enough after a usual put, but a channel that was already over the limit is
    // brought down to it in the same call. Other channels are left as they are.
    while (size_t(std::count_if(data.begin(), data.end(), inChannel)) > recordsKeptPerChannel) {
        auto oldest = std::find_if(data.begin(), data.end(), inChannel);
        // The strict comparison keeps the earliest of equals: with builds 5, 3, 3 the first 3
        // goes.
        for (auto candidate = oldest; candidate != data.end(); ++candidate)
            if (inChannel(*candidate) && buildNumber(*candidate) < buildNumber(*oldest))
                oldest = candidate;
        data.erase(oldest);
    }
}

std::string ReleaseDocument::text() const
{
    // The final newline counts towards the limit, and a text of exactly sizeLimit bytes passes.
    std::string text = document.dump(2) + "\n";
    if (text.size() > sizeLimit)
        throw ToolError("the release document would grow to " + std::to_string(text.size())
            + " bytes, over its limit of " + std::to_string(sizeLimit) + ": too many channels");
    return text;
}
