#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

// The libcrypto functions a SHA-256 digest calls. The tools link libcrypto and pass
// linkedSha256Functions(); the installer opens libcrypto on its first digest and passes those.
struct Sha256Functions {
    decltype(&EVP_MD_CTX_new) newContext;
    decltype(&EVP_MD_CTX_free) freeContext;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_DigestInit_ex) init;
    decltype(&EVP_DigestUpdate) update;
    decltype(&EVP_DigestFinal_ex) finalize;
};

// The functions of the libcrypto the program is linked with; only for programs that link it.
inline const Sha256Functions& linkedSha256Functions()
{
    static const Sha256Functions linked { EVP_MD_CTX_new, EVP_MD_CTX_free, EVP_sha256, EVP_DigestInit_ex,
        EVP_DigestUpdate, EVP_DigestFinal_ex };
    return linked;
}

// OpenSSL refused a step of a digest: its SHA-256 implementation is missing or out of memory.
struct DigestFailure : std::runtime_error {
    DigestFailure()
        : std::runtime_error("OpenSSL SHA-256 failed")
    {
    }
};

// An incremental SHA-256 computation through OpenSSL's EVP interface, which uses the processor's
// SHA instructions. Every step throws DigestFailure when OpenSSL reports a failure; the
// constructor throws std::bad_alloc when it has no memory for the computation.
class Sha256Digest {
public:
    explicit Sha256Digest(const Sha256Functions& functions);

    // Feeds the next bytes of the message.
    void update(std::span<const std::byte> bytes);

    // The digest of everything fed so far as 64 lower-case hexadecimal digits. Call once.
    std::string finish();

private:
    struct Free {
        const Sha256Functions* functions;
        void operator()(EVP_MD_CTX* context) const { functions->freeContext(context); }
    };
    const Sha256Functions& functions;
    std::unique_ptr<EVP_MD_CTX, Free> context;
};
