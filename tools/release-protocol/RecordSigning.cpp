/*
 * Seals a record by writing both times as text, signing the canonical bytes made from those very
 * texts and keeping the signature as base64.
 */
#include "tools/release-protocol/RecordSigning.h"

#include "tools/release-protocol/RecordTime.h"
#include "tools/signature/Ed25519Key.h"

#include <openssl/evp.h>

namespace {

std::string base64(const std::string& bytes)
{
    // Four characters for each three bytes begun, plus the NUL that EVP_EncodeBlock writes: 64
    // bytes need 88 + 1, and the resize drops the NUL.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    text.resize(size_t(length));
    return text;
}

} // namespace

RecordSeal sealRecord(const ReleaseRecord& record, const Ed25519Key& key, std::int64_t signedAt, std::int64_t expires)
{
    RecordSeal seal { recordTimeText(signedAt), recordTimeText(expires), {} };
    seal.signature = base64(key.sign(canonicalRecord(record, seal.signedAt, seal.expires)));
    return seal;
}
