/*
 * Accepts or refuses the chosen release record by throwing or returning. The key folder decides
 * whether anything happens; RecordKeys then reads the keys with the libcrypto functions that
 * openedFunctions lends it. One reading of the clock serves both the validity period and the
 * lookup of the last accepted record. The new record is noted last, so a refused one never
 * replaces what later attempts are compared with.
 */
#include "release/SignedRecord.h"

#include "base/InstallerError.h"
#include "platform/SharedLibrary.h"
#include "release/AcceptedRecords.h"
#include "release/DesktopRelease.h"
#include "release/ReleaseTexts.h"
#include "tools/release-protocol/RecordKeys.h"
#include "tools/release-protocol/RecordTime.h"

#include <QFile>

namespace {

// libcrypto's functions for checking signatures, opened by the first check of the process, as the
// digest opens its own: only an installation attempt needs them.
struct Crypto {
    // Must stay above `functions`: members are initialised in declaration order, and the lookups
    // below call `library`.
    SharedLibrary library { MIRVA_LIBCRYPTO_SONAME, ReleaseTexts::signatureCheckUnavailable };
    RecordKeyFunctions functions {
        library.function<decltype(BIO_new_mem_buf)>("BIO_new_mem_buf"),
        library.function<decltype(BIO_free)>("BIO_free"),
        library.function<decltype(PEM_read_bio_PUBKEY)>("PEM_read_bio_PUBKEY"),
        library.function<decltype(EVP_PKEY_get_id)>("EVP_PKEY_get_id"),
        library.function<decltype(EVP_PKEY_free)>("EVP_PKEY_free"),
        library.function<decltype(EVP_MD_CTX_new)>("EVP_MD_CTX_new"),
        library.function<decltype(EVP_MD_CTX_free)>("EVP_MD_CTX_free"),
        library.function<decltype(EVP_DigestVerifyInit)>("EVP_DigestVerifyInit"),
        library.function<decltype(EVP_DigestVerify)>("EVP_DigestVerify"),
        library.function<decltype(EVP_DecodeBlock)>("EVP_DecodeBlock"),
    };
};

const RecordKeyFunctions& openedFunctions()
{
    // Initialised on the first call only; if opening throws, nothing is kept and the next call
    // tries again.
    static const Crypto opened;
    return opened.functions;
}

} // namespace

void checkSignedRecord(const AcceptedRelease& release, const QString& keysFolder, const QString& cacheFolder)
{
    if (keysFolder.isEmpty())
        return;
    const RecordKeys keys(QFile::encodeName(keysFolder).toStdString(), openedFunctions());
    // The times must be in the one form the publisher writes before the signature over them counts.
    const std::optional<std::int64_t> signedAt = release.seal ? recordTime(release.seal->signedAt) : std::nullopt;
    const std::optional<std::int64_t> expires = release.seal ? recordTime(release.seal->expires) : std::nullopt;
    // A missing seal leaves `signedAt` empty, so the condition is decided before `*release.seal`
    // is reached.
    if (!signedAt || !expires || !keys.verifies(release.record, *release.seal))
        throw InstallerError(ReleaseTexts::recordSignatureInvalid);

    const std::int64_t now = currentRecordTime();
    // With now at 1000, a record expiring at 1000 is refused and one at 1001 passes; a signing
    // time of 1300 passes and 1301 is refused.
    if (*expires <= now || *signedAt > now + signedAtClockAllowance)
        throw InstallerError(ReleaseTexts::recordExpired);

    AcceptedRecords accepted(cacheFolder);
    const auto last = accepted.last(release.record, now + signedAtClockAllowance);
    // Equal values pass, so the same record can be installed again.
    if (last && (release.record.buildNumber < last->buildNumber || *signedAt < last->signedAt))
        throw InstallerError(ReleaseTexts::recordOlderThanAccepted);
    accepted.remember(release.record, release.seal->signedAt);
}
