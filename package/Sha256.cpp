#include "package/Sha256.h"

#include "package/PackageTexts.h"
#include "platform/PlatformError.h"

#include <QByteArray>

#include <openssl/evp.h>

namespace {

// OpenSSL fails here only when its SHA-256 implementation is missing or out of memory.
void check(int result)
{
    if (result != 1)
        throw PlatformError(PackageTexts::digestUnavailable);
}

} // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256()
    : context(EVP_MD_CTX_new())
{
    if (!context)
        throw std::bad_alloc();
    check(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr));
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> bytes)
{
    check(EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()));
}

QString Sha256::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(context.get(), digest, &length));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}
