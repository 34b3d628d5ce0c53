/*
 * Checks Sha256Digest against known digests, against itself when fed in pieces, and with failing
 * library functions. The digest takes its init, update and finalize steps from a Sha256Functions
 * table, so a test can swap one of them and leave the others real.
 */
#include "tools/common/Sha256Digest.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace {

std::span<const std::byte> bytesOf(std::string_view text) { return std::as_bytes(std::span(text)); }

std::string digestOf(std::string_view text)
{
    Sha256Digest digest(linkedSha256Functions());
    digest.update(bytesOf(text));
    return digest.finish();
}

TEST(Sha256Digest, GivesTheStandardDigestsInLowerCaseHexadecimal)
{
    const struct {
        std::string_view message;
        std::string_view digest;
    } cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(digestOf(entry.message), entry.digest) << entry.message;
}

TEST(Sha256Digest, FeedingInPiecesGivesTheDigestOfTheWhole)
{
    // Fed in steps of 4093 bytes, this makes 24 full pieces and a last one of 1768, which substr
    // cuts to what is left. As 4093 is no multiple of SHA-256's 64-byte block, pieces end in the
    // middle of blocks.
    const std::string message(100'000, 'x');
    Sha256Digest digest(linkedSha256Functions());
    const std::string_view text(message);
    for (size_t start = 0; start < text.size(); start += 4093)
        digest.update(bytesOf(text.substr(start, 4093)));
    // An empty piece must leave the digest unchanged.
    digest.update({});
    EXPECT_EQ(digest.finish(), digestOf(message));
}

// libcrypto's functions with each step in turn refusing, as OpenSSL does without its SHA-256 or
// memory: the refusal must surface, never a digest of what was not hashed.
int refuseInit(EVP_MD_CTX*, const EVP_MD*, ENGINE*) { return 0; }
int refuseUpdate(EVP_MD_CTX*, const void*, size_t) { return 0; }
int refuseFinal(EVP_MD_CTX*, unsigned char*, unsigned int*) { return 0; }

TEST(Sha256Digest, EveryRefusedStepThrows)
{
    // Each refusal must surface where its step runs: init in the constructor, update in update(),
    // finalize in finish().
    Sha256Functions refusingInit = linkedSha256Functions();
    refusingInit.init = refuseInit;
    EXPECT_THROW(Sha256Digest { refusingInit }, DigestFailure);

    Sha256Functions refusingUpdate = linkedSha256Functions();
    refusingUpdate.update = refuseUpdate;
    Sha256Digest updated(refusingUpdate);
    EXPECT_THROW(updated.update(bytesOf("abc")), DigestFailure);

    Sha256Functions refusingFinal = linkedSha256Functions();
    refusingFinal.finalize = refuseFinal;
    Sha256Digest finished(refusingFinal);
    finished.update(bytesOf("abc"));
    EXPECT_THROW(finished.finish(), DigestFailure);
}

} // namespace
