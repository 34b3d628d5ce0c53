/*
 * Computes a digest through a caller-supplied table of libcrypto functions: the constructor
 * prepares a context, update() feeds it and finish() renders the result as text. The table is held
 * by reference, so it must outlive the object.
 */
#include "tools/common/Sha256Digest.h"

#include <new>

namespace {

void check(int result)
{
    if (result != 1)
        throw DigestFailure();
}

// `bytes` as two lower-case hexadecimal digits each.
std::string lowerCaseHexadecimal(std::span<const unsigned char> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        // High half first: 0xa5 gives "a5".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

} // namespace

Sha256Digest::Sha256Digest(const Sha256Functions& functions)
    : functions(functions)
    , context(functions.newContext(), Free { &functions })
{
    if (!context)
        throw std::bad_alloc();
    // If this throws, the context member is already built and is still freed.
    check(functions.init(context.get(), functions.sha256(), nullptr));
}

void Sha256Digest::update(std::span<const std::byte> bytes)
{
    check(functions.update(context.get(), bytes.data(), bytes.size()));
}

std::string Sha256Digest::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(functions.finalize(context.get(), digest, &length));
    // Only the bytes written are converted, 32 for SHA-256, not the whole buffer.
    return lowerCaseHexadecimal(std::span(digest, length));
}
