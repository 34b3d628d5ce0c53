#pragma once

#include "tools/release-protocol/ReleaseRecord.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

// What signs a release record, in three members of the record itself: "signedAt" and "expires"
// (UTC, RFC 3339, see RecordTime.h) and "signature", the base64 text of the Ed25519 signature of
// canonicalRecord() made with a key of the publisher's record-signing role. Any thread.
struct RecordSeal {
    std::string signedAt;
    std::string expires;
    std::string signature;
};

namespace recordSealMembers {
inline constexpr char signedAt[] = "signedAt";
inline constexpr char expires[] = "expires";
inline constexpr char signature[] = "signature";
} // namespace recordSealMembers

// The bytes that a record's signature covers: a fixed label, then every field of `record` in the
// order of its type, then `signedAt` and `expires`, each as its length in 8 bytes, most
// significant first, followed by its UTF-8 bytes. Numbers are written in decimal; an absent URL
// is written as an empty one, which no record may hold. The lengths keep one field from running
// into the next, so that no two different records give the same bytes.
std::string canonicalRecord(const ReleaseRecord& record, std::string_view signedAt, std::string_view expires);

// The seal of the JSON object `record`: its three members when each is a string, else nothing.
// Nothing else of the record is read, and nothing in it makes this fail.
std::optional<RecordSeal> recordSeal(const nlohmann::json& record);
