/*
 * Flattens a release record and two time texts into the bytes to be signed, and picks the seal's
 * three members back out of a record's JSON. sealRecord() signs what canonicalRecord() returns, so
 * a check of the signature has to pass the same fields and the two time texts exactly as the seal
 * holds them. Neither function reads a time or checks a signature.
 */
#include "tools/release-protocol/RecordSeal.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

namespace {

// Names this form, so that a signature made over these bytes means nothing anywhere else.
constexpr std::string_view label = "MIRVA release record, signed form 1";

void appendField(std::string& bytes, std::string_view field)
{
    const auto length = static_cast<std::uint64_t>(field.size());
    // A field of 5 bytes gives seven zero bytes, a byte of value 5 and the text, 13 bytes in all;
    // an empty field gives eight zero bytes.
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>((length >> shift) & 0xff);
    bytes += field;
}

} // namespace

std::string canonicalRecord(const ReleaseRecord& record, std::string_view signedAt, std::string_view expires)
{
    // The list in the loop below holds only views, so the texts made here need names to live until
    // the loop ends.
    const std::string buildNumber = std::to_string(record.buildNumber);
    const std::string packageSize = std::to_string(record.packageSize);
    const std::string packageUrl = record.packageUrl.value_or(std::string());
    const std::string downloadUrl = record.downloadUrl.value_or(std::string());
    std::string bytes;
    for (const std::string_view field : { label, std::string_view(record.productCode),
             std::string_view(record.platform), std::string_view(record.channel), std::string_view(record.versionName),
             std::string_view(buildNumber), std::string_view(packageUrl), std::string_view(downloadUrl),
             std::string_view(record.packageHash), std::string_view(packageSize), signedAt, expires })
        appendField(bytes, field);
    return bytes;
}

std::optional<RecordSeal> recordSeal(const nlohmann::json& record)
{
    if (!record.is_object())
        return std::nullopt;
    const auto text = [&record](const char* name) -> const nlohmann::json* {
        // An absent member and one of another type both give null, so the caller needs a single
        // test.
        const auto member = record.find(name);
        return member != record.end() && member->is_string() ? &*member : nullptr;
    };
    const nlohmann::json* signedAt = text(recordSealMembers::signedAt);
    const nlohmann::json* expires = text(recordSealMembers::expires);
    const nlohmann::json* signature = text(recordSealMembers::signature);
    if (!signedAt || !expires || !signature)
        return std::nullopt;
    return RecordSeal { signedAt->get<std::string>(), expires->get<std::string>(), signature->get<std::string>() };
}
