/*
 * Seals release records with a time span and an Ed25519 signature. The key and both times are
 * fixed when the signer is made; seal() decodes a record, signs the decoded form and writes the
 * result back into the JSON, and sealAll() does so for a whole array or not at all.
 */
#include "tools/mirva-release/RecordSigner.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/KeyPairFiles.h"
#include "tools/release-protocol/RecordSeal.h"
#include "tools/release-protocol/RecordSigning.h"
#include "tools/release-protocol/RecordTime.h"
#include "tools/release-protocol/ReleaseRecord.h"

namespace {

constexpr std::int64_t secondsPerDay = 24 * 60 * 60;

// The signature covers the URL texts as written; whether an installer can fetch from them is
// checked where it reads them.
bool anyURLText(const std::string&) { return true; }

} // namespace

// signedAt must stay declared before expires, which is computed from it: 7 days add 604800
// seconds.
RecordSigner::RecordSigner(const std::string& keyPath, int validDays)
    : key(KeyPairFiles::readPrivate(keyPath))
    , signedAt(currentRecordTime())
    , expires(signedAt + validDays * secondsPerDay)
{
}

void RecordSigner::seal(nlohmann::ordered_json& record) const
{
    ReleaseRecord decoded;
    try {
        // Decoding comes before any member is set, so a record that fails is left unchanged.
        decoded = decodeReleaseRecord(nlohmann::json(record), anyURLText);
    } catch (const RecordDecodingError& error) {
        throw ToolError(std::string("cannot sign a record that installers cannot read: ") + error.what());
    }
    const RecordSeal made = sealRecord(decoded, key, signedAt, expires);
    record[recordSealMembers::signedAt] = made.signedAt;
    record[recordSealMembers::expires] = made.expires;
    record[recordSealMembers::signature] = made.signature;
}

void RecordSigner::sealAll(nlohmann::ordered_json& records) const
{
    // The work is done on a copy that replaces the array only at the end, so a throw halfway
    // leaves the caller's records untouched.
    nlohmann::ordered_json sealed = records;
    for (size_t index = 0; index < sealed.size(); ++index) {
        try {
            seal(sealed[index]);
        } catch (const ToolError& error) {
            // Records are counted from 1 in the message, so index 0 is "record 1".
            throw ToolError("record " + std::to_string(index + 1) + ": " + error.what());
        }
    }
    records = std::move(sealed);
}
