/*
 * Loads, makes, uses and writes Ed25519 keys through OpenSSL's EVP calls. Both PEM readers and the
 * generator end in the private constructor, which takes ownership of the raw pointer and refuses
 * null and other key types. Signing and verifying each make a fresh context, so concurrent calls
 * share only the key. Failures throw, except that verifying answers false when OpenSSL reports an
 * error.
 */
#include "tools/signature/Ed25519Key.h"

#include "tools/common/ToolError.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

using Bio = std::unique_ptr<BIO, FreeBio>;
using Context = std::unique_ptr<EVP_MD_CTX, FreeContext>;

Bio memoryBio(std::string_view bytes)
{
    // The BIO reads the caller's bytes in place, so they must outlive it. Callers check `pemLimit`
    // first, which keeps the cast to int in range; a negative length would make OpenSSL look for a
    // terminating null instead.
    Bio bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    if (!bio)
        throw std::bad_alloc();
    return bio;
}

Context newContext()
{
    Context context(EVP_MD_CTX_new());
    if (!context)
        throw std::bad_alloc();
    return context;
}

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // `data` points into memory the BIO owns, so the text is copied before the BIO is freed.
    return std::string(data, size_t(length));
}

constexpr size_t pemLimit = 16 * 1024;

} // namespace

void Ed25519Key::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

// In the body `key` is the parameter, but the member already owns the same pointer. A throw from
// here still destroys the finished member.
Ed25519Key::Ed25519Key(evp_pkey_st* key)
    : key(key)
{
    if (!key)
        throw ToolError("not a PEM key");
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519)
        throw ToolError("not an Ed25519 key"); // the member frees it
}

Ed25519Key Ed25519Key::fromPrivatePem(std::string_view pem)
{
    if (pem.size() > pemLimit)
        throw ToolError("key file too large");
    // A failed parse gives null, which the constructor turns into an error. With neither callback
    // nor passphrase, OpenSSL by default asks for an encrypted key's passphrase on the terminal.
    return Ed25519Key(PEM_read_bio_PrivateKey(memoryBio(pem).get(), nullptr, nullptr, nullptr));
}

Ed25519Key Ed25519Key::fromPublicPem(std::string_view pem)
{
    if (pem.size() > pemLimit)
        throw ToolError("key file too large");
    // The PEM reader skips text around the key block, so different files can give the same key;
    // readSignatureFiles compares with publicPem() for that reason.
    return Ed25519Key(PEM_read_bio_PUBKEY(memoryBio(pem).get(), nullptr, nullptr, nullptr));
}

Ed25519Key Ed25519Key::generate()
{
    EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!made)
        throw ToolError("cannot make an Ed25519 key");
    return Ed25519Key(made);
}

std::string Ed25519Key::sign(std::string_view message) const
{
    const Context context = newContext();
    size_t length = 0;
    // Ed25519 has its hash built in, so no digest is named. The call without an output buffer only
    // asks for the room needed, 64 bytes; the second one signs.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), nullptr, &length, bytesOf(message), message.size()) != 1)
        throw ToolError("cannot sign with this key");
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytesOf(message),
            message.size())
        != 1)
        throw ToolError("cannot sign with this key");
    signature.resize(length);
    return signature;
}

bool Ed25519Key::verifies(std::string_view message, std::string_view signature) const
{
    const Context context = newContext();
    // OpenSSL returns 0 for a wrong signature and may return a negative number for other errors,
    // so only exactly 1 counts as valid.
    return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), bytesOf(signature), signature.size(), bytesOf(message), message.size()) == 1;
}

std::string Ed25519Key::privatePem() const
{
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw ToolError("cannot write the private key");
    return bioText(bio.get());
}

std::string Ed25519Key::publicPem() const
{
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1)
        throw ToolError("cannot write the public key");
    return bioText(bio.get());
}

std::string Ed25519Key::rawPublicKey() const
{
    std::string raw(32, '\0');
    // Goes in as the room available and comes back as the number of bytes written.
    size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1)
        throw ToolError("cannot read the public key");
    raw.resize(length);
    return raw;
}
