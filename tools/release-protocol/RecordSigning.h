#pragma once

#include "tools/release-protocol/RecordSeal.h"
#include "tools/release-protocol/ReleaseRecord.h"

#include <cstdint>

class Ed25519Key;

// The seal of `record` signed with the private key `key` at `signedAt`, holding until `expires`
// (seconds since 1970-01-01 00:00 UTC). Throws ToolError when the key cannot sign. Any thread.
RecordSeal sealRecord(const ReleaseRecord& record, const Ed25519Key& key, std::int64_t signedAt, std::int64_t expires);
