#include "package/Sha256.h"

#include "package/PackageTexts.h"
#include "platform/PlatformError.h"
#include "platform/SharedLibrary.h"

#include <QByteArray>

#include <openssl/evp.h>

namespace {

// libcrypto's digest functions, opened by the first digest of the process: only an installation
// attempt needs them, never the window's first frame.
struct Crypto {
    SharedLibrary library { MIRVA_LIBCRYPTO_SONAME, PackageTexts::digestUnavailable };
    decltype(&EVP_MD_CTX_new) newContext = library.function<decltype(EVP_MD_CTX_new)>("EVP_MD_CTX_new");
    decltype(&EVP_MD_CTX_free) freeContext = library.function<decltype(EVP_MD_CTX_free)>("EVP_MD_CTX_free");
    decltype(&EVP_sha256) sha256 = library.function<decltype(EVP_sha256)>("EVP_sha256");
    decltype(&EVP_DigestInit_ex) init = library.function<decltype(EVP_DigestInit_ex)>("EVP_DigestInit_ex");
    decltype(&EVP_DigestUpdate) update = library.function<decltype(EVP_DigestUpdate)>("EVP_DigestUpdate");
    decltype(&EVP_DigestFinal_ex) finalize = library.function<decltype(EVP_DigestFinal_ex)>("EVP_DigestFinal_ex");
};

// Any thread; a failed opening is tried again by the next digest.
const Crypto& crypto()
{
    static const Crypto opened;
    return opened;
}

// OpenSSL fails here only when its SHA-256 implementation is missing or out of memory.
void check(int result)
{
    if (result != 1)
        throw PlatformError(PackageTexts::digestUnavailable);
}

} // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { crypto().freeContext(context); }

Sha256::Sha256()
    : context(crypto().newContext())
{
    if (!context)
        throw std::bad_alloc();
    check(crypto().init(context.get(), crypto().sha256(), nullptr));
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> bytes)
{
    check(crypto().update(context.get(), bytes.data(), bytes.size()));
}

QString Sha256::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(crypto().finalize(context.get(), digest, &length));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}
