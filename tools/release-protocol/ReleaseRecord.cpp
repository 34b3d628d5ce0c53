/*
 * Converts a release record to JSON and back, using one set of member names for both. Decoding
 * takes the members one after another through helpers that return a value of the right type or
 * throw, so a caller never gets a half-filled record. Encoding checks nothing: a URL that is
 * present but empty is written as it is, and decoding then refuses it.
 */
#include "tools/release-protocol/ReleaseRecord.h"

#include "tools/release-protocol/JsonKind.h"
#include "tools/release-protocol/RecordTexts.h"
#include "tools/release-protocol/WholeNumber.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The member names, one for each field, written and read alike.
namespace member {
    constexpr char productCode[] = "productCode";
    constexpr char platform[] = "platform";
    constexpr char channel[] = "channel";
    constexpr char versionName[] = "versionName";
    constexpr char buildNumber[] = "buildNumber";
    constexpr char packageUrl[] = "packageUrl";
    constexpr char downloadUrl[] = "downloadUrl";
    constexpr char packageHash[] = "packageHash";
    constexpr char packageSize[] = "packageSize";
} // namespace member

// Never returns, which lets a caller use the value right after its check: requiredInteger()
// reaches `*number` only when there is one.
[[noreturn]] void reject(const std::string& name, const std::string& expected, const json& value)
{
    throw RecordDecodingError(RecordTexts::memberRejected(name, expected, jsonKind(value)));
}

// A member that is null counts as found here, so it fails the caller's type check and is reported
// as the wrong kind, not as missing.
const json& required(const json& record, const std::string& name)
{
    const auto found = record.find(name);
    if (found == record.end())
        throw RecordDecodingError(RecordTexts::missing(name));
    return *found;
}

std::string requiredString(const json& record, const std::string& name)
{
    const json& value = required(record, name);
    if (!value.is_string())
        reject(name, RecordTexts::expectedString, value);
    return value.get<std::string>();
}

std::int64_t requiredInteger(const json& record, const std::string& name)
{
    const json& value = required(record, name);
    const std::optional<std::int64_t> number = wholeNumber(value);
    if (!number)
        reject(name, RecordTexts::expectedInteger, value);
    return *number;
}

std::optional<std::string> optionalURL(const json& record, const std::string& name, URLCheck isURL)
{
    const auto found = record.find(name);
    if (found == record.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        reject(name, RecordTexts::expectedURLString, *found);
    std::string text = found->get<std::string>();
    // The test for an empty text comes first, so that `isURL` is never called with one.
    if (text.empty() || !isURL(text))
        reject(name, RecordTexts::expectedValidURL, *found);
    return text;
}

void putURL(nlohmann::ordered_json& encoded, const char* name, const std::optional<std::string>& url)
{
    if (url)
        encoded[name] = *url;
}

} // namespace

nlohmann::ordered_json encodeReleaseRecord(const ReleaseRecord& record)
{
    // A list of pairs that each begin with a string becomes a JSON object, not an array.
    nlohmann::ordered_json encoded { { member::productCode, record.productCode }, { member::platform, record.platform },
        { member::channel, record.channel }, { member::versionName, record.versionName },
        { member::buildNumber, record.buildNumber } };
    // The ordered object keeps members as they were added, so these two calls have to stand
    // between the build number and the hash.
    putURL(encoded, member::packageUrl, record.packageUrl);
    putURL(encoded, member::downloadUrl, record.downloadUrl);
    encoded[member::packageHash] = record.packageHash;
    encoded[member::packageSize] = record.packageSize;
    return encoded;
}

ReleaseRecord decodeReleaseRecord(const json& record, URLCheck isURL)
{
    if (!record.is_object())
        throw RecordDecodingError(RecordTexts::notObject(jsonKind(record)));
    // The fields are filled by position, so this list must follow the order of the struct. Braces
    // evaluate from left to right, which makes the first broken member in that order the one
    // reported.
    return ReleaseRecord {
        requiredString(record, member::productCode),
        requiredString(record, member::platform),
        requiredString(record, member::channel),
        requiredString(record, member::versionName),
        requiredInteger(record, member::buildNumber),
        optionalURL(record, member::packageUrl, isURL),
        optionalURL(record, member::downloadUrl, isURL),
        requiredString(record, member::packageHash),
        requiredInteger(record, member::packageSize),
    };
}
