#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// One release record, as the publisher's command writes it into the release document and
// installers read it from the service's answer. The JSON member names are the field names. A
// plain copyable value.
struct ReleaseRecord {
    std::string productCode;
    std::string platform;
    std::string channel;
    std::string versionName;
    std::int64_t buildNumber = 0;
    std::optional<std::string> packageUrl; // URL text exactly as written
    std::optional<std::string> downloadUrl; // URL text exactly as written
    std::string packageHash;
    std::int64_t packageSize = 0;

    bool operator==(const ReleaseRecord&) const = default;
};

// A record breaks a decoding rule: what() names the first member that does and what it holds
// instead, in the user's language (RecordTexts). Any thread.
struct RecordDecodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether the text of a URL member, never empty, is a URL the reader can use.
using URLCheck = bool (*)(const std::string& text);

// `record` as a JSON object with its members in field order; an absent URL is left out. Any thread.
nlohmann::ordered_json encodeReleaseRecord(const ReleaseRecord& record);

// Decodes one record; unknown members are ignored. Strings must be JSON strings and integers JSON
// numbers whose value is a whole number that fits 64 signed bits (see wholeNumber); neither may
// be absent or null. A URL member may be absent or null; when present it must be a string that is
// not empty and that `isURL` accepts. Members are checked in field order. Throws
// RecordDecodingError naming the first member that breaks a rule. Any thread.
ReleaseRecord decodeReleaseRecord(const nlohmann::json& record, URLCheck isURL);
