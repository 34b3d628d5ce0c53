#pragma once

#include "tools/release-protocol/RecordSeal.h"
#include "tools/release-protocol/ReleaseRecord.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string>
#include <vector>

// The libcrypto functions that checking a record's signature calls. The publisher's command and
// the tests link libcrypto and pass linkedRecordKeyFunctions(); the installer opens libcrypto when
// it first checks a record and passes those.
struct RecordKeyFunctions {
    decltype(&BIO_new_mem_buf) newMemoryBio;
    decltype(&BIO_free) freeBio;
    decltype(&PEM_read_bio_PUBKEY) readPublicKey;
    decltype(&EVP_PKEY_get_id) keyType;
    decltype(&EVP_PKEY_free) freeKey;
    decltype(&EVP_MD_CTX_new) newContext;
    decltype(&EVP_MD_CTX_free) freeContext;
    decltype(&EVP_DigestVerifyInit) verifyInit;
    decltype(&EVP_DigestVerify) verify;
    decltype(&EVP_DecodeBlock) decodeBase64;
};

// The functions of the libcrypto the program is linked with; only for programs that link it.
inline const RecordKeyFunctions& linkedRecordKeyFunctions()
{
    static const RecordKeyFunctions linked { BIO_new_mem_buf, BIO_free, PEM_read_bio_PUBKEY, EVP_PKEY_get_id,
        EVP_PKEY_free, EVP_MD_CTX_new, EVP_MD_CTX_free, EVP_DigestVerifyInit, EVP_DigestVerify, EVP_DecodeBlock };
    return linked;
}

// The public keys whose signatures make release records trusted: the Ed25519 keys in the
// "*.pem" files of one folder, read once. Files that hold no such key, are larger than any key
// or lie beyond the first keyFilesLimit are passed over; a folder that cannot be read holds no
// key, so that nothing verifies. Any thread, once made.
class RecordKeys {
public:
    static constexpr size_t keyFilesLimit = 64;

    RecordKeys(const std::string& folder, const RecordKeyFunctions& functions);
    ~RecordKeys();
    RecordKeys(const RecordKeys&) = delete;
    RecordKeys& operator=(const RecordKeys&) = delete;

    // Whether `seal` holds a signature of one of the keys over `record` and the seal's times.
    bool verifies(const ReleaseRecord& record, const RecordSeal& seal) const;

private:
    bool anyKeyVerifies(const std::string& message, const std::string& signature) const;

    const RecordKeyFunctions& functions;
    std::vector<EVP_PKEY*> keys;
};
