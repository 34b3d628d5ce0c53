#include "package/Sha256.h"

#include "package/PackageTexts.h"
#include "platform/PlatformError.h"
#include "platform/SharedLibrary.h"
#include "tools/common/Sha256Digest.h"

namespace {

// libcrypto's digest functions, opened by the first digest of the process: only an installation
// attempt needs them, never the window's first frame.
struct Crypto {
    SharedLibrary library { MIRVA_LIBCRYPTO_SONAME, PackageTexts::digestUnavailable };
    Sha256Functions functions {
        library.function<decltype(EVP_MD_CTX_new)>("EVP_MD_CTX_new"),
        library.function<decltype(EVP_MD_CTX_free)>("EVP_MD_CTX_free"),
        library.function<decltype(EVP_sha256)>("EVP_sha256"),
        library.function<decltype(EVP_DigestInit_ex)>("EVP_DigestInit_ex"),
        library.function<decltype(EVP_DigestUpdate)>("EVP_DigestUpdate"),
        library.function<decltype(EVP_DigestFinal_ex)>("EVP_DigestFinal_ex"),
    };
};

// Any thread; a failed opening is tried again by the next digest.
const Sha256Functions& openedFunctions()
{
    static const Crypto opened;
    return opened.functions;
}

// Runs one step of the digest, turning OpenSSL's refusal into the text the user reads.
template <typename Step> auto reportingFailure(Step step)
{
    try {
        return step();
    } catch (const DigestFailure&) {
        throw PlatformError(PackageTexts::digestUnavailable);
    }
}

} // namespace

Sha256::Sha256()
    : digest(reportingFailure([] { return std::make_unique<Sha256Digest>(openedFunctions()); }))
{
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> bytes)
{
    reportingFailure([&] { digest->update(bytes); });
}

QString Sha256::finish()
{
    return QString::fromStdString(reportingFailure([&] { return digest->finish(); }));
}
