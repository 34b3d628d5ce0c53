#include "tools/mirva-release/ReleaseDocument.h"

#include "tools/common/ToolError.h"

#include <algorithm>

namespace {

bool isRecord(const nlohmann::ordered_json& record)
{
    return record.is_object() && record.contains("productCode") && record["productCode"].is_string()
        && record.contains("platform") && record["platform"].is_string() && record.contains("channel")
        && record["channel"].is_string() && record.contains("buildNumber") && record["buildNumber"].is_number_integer();
}

bool sameChannel(const nlohmann::ordered_json& one, const nlohmann::ordered_json& other)
{
    return one["productCode"] == other["productCode"] && one["platform"] == other["platform"]
        && one["channel"] == other["channel"];
}

std::int64_t buildNumber(const nlohmann::ordered_json& record) { return record["buildNumber"].get<std::int64_t>(); }

} // namespace

ReleaseDocument::ReleaseDocument(nlohmann::ordered_json document)
    : document(std::move(document))
{
}

ReleaseDocument ReleaseDocument::parse(std::string_view text)
{
    if (text.empty())
        return ReleaseDocument({ { "code", 0 }, { "data", nlohmann::ordered_json::array() } });
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("data") || !document["data"].is_array())
        throw ToolError("not a release document ({\"code\": 0, \"data\": [...]})");
    const auto& data = document["data"];
    const auto broken = std::find_if_not(data.begin(), data.end(), isRecord);
    if (broken != data.end())
        throw ToolError("record " + std::to_string(broken - data.begin() + 1)
            + " has no productCode, platform, channel or whole buildNumber");
    return ReleaseDocument(std::move(document));
}

void ReleaseDocument::put(const nlohmann::ordered_json& record)
{
    auto& data = document["data"];
    const auto same = std::find_if(data.begin(), data.end(), [&](const nlohmann::ordered_json& existing) {
        return sameChannel(existing, record) && buildNumber(existing) == buildNumber(record);
    });
    if (same != data.end())
        *same = record;
    else
        data.push_back(record);
    dropOldest(record);
}

nlohmann::ordered_json ReleaseDocument::remove(const std::string& channel, std::int64_t number)
{
    const nlohmann::ordered_json named
        = { { "productCode", "mirva" }, { "platform", "macos" }, { "channel", channel }, { "buildNumber", number } };
    nlohmann::ordered_json removed = nlohmann::ordered_json::array();
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (const nlohmann::ordered_json& record : document["data"])
        (sameChannel(record, named) && buildNumber(record) == number ? removed : kept).push_back(record);
    document["data"] = std::move(kept);
    return removed;
}

void ReleaseDocument::dropOldest(const nlohmann::ordered_json& record)
{
    auto& data = document["data"];
    const auto inChannel = [&](const nlohmann::ordered_json& existing) { return sameChannel(existing, record); };
    while (size_t(std::count_if(data.begin(), data.end(), inChannel)) > recordsKeptPerChannel) {
        auto oldest = std::find_if(data.begin(), data.end(), inChannel);
        for (auto candidate = oldest; candidate != data.end(); ++candidate)
            if (inChannel(*candidate) && buildNumber(*candidate) < buildNumber(*oldest))
                oldest = candidate;
        data.erase(oldest);
    }
}

std::string ReleaseDocument::text() const
{
    std::string text = document.dump(2) + "\n";
    if (text.size() > sizeLimit)
        throw ToolError("the release document would grow to " + std::to_string(text.size())
            + " bytes, over its limit of " + std::to_string(sizeLimit) + ": too many channels");
    return text;
}
