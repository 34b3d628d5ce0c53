#pragma once

#include "tools/signature/Ed25519Key.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// Signs release records with the publisher's record key (--record-key), which may differ from the
// key that signs bundles: each record gets "signedAt", the moment the signer was made, "expires",
// that moment plus the days given, and "signature" (RecordSeal.h). Every record that one signer
// seals carries the same two times. One thread.
class RecordSigner {
public:
    static constexpr int defaultValidDays = 7;
    // A year: a document signed for longer would let a server freeze it for that long.
    static constexpr int longestValidDays = 366;

    // Throws ToolError when `keyPath` holds no PEM Ed25519 private key.
    RecordSigner(const std::string& keyPath, int validDays);

    // Sets the three members of `record`, a release record, in place, leaving every other member
    // as it is. Throws ToolError when `record` is no release record that an installer decodes.
    void seal(nlohmann::ordered_json& record) const;

    // Seals every record of the JSON array `records`. Throws ToolError naming the first that is no
    // release record, and then changes none.
    void sealAll(nlohmann::ordered_json& records) const;

private:
    Ed25519Key key;
    std::int64_t signedAt;
    std::int64_t expires;
};
