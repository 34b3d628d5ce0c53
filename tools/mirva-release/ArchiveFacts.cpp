#include "tools/mirva-release/ArchiveFacts.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/Interruption.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

namespace {

constexpr size_t digestBlockSize = 1024 * 1024;

} // namespace

ArchiveFacts archiveFacts(const std::string& archive)
{
    std::ifstream input(archive, std::ios::binary);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!input || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw ToolError(archive + ": cannot read");
    ArchiveFacts facts;
    std::string block(digestBlockSize, '\0');
    while (input) {
        throwIfInterrupted();
        input.read(block.data(), std::streamsize(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), size_t(input.gcount()));
        facts.size += input.gcount();
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length = 0;
    if (!input.eof() || EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        throw ToolError(archive + ": cannot read");
    static constexpr char hex[] = "0123456789abcdef";
    for (unsigned int index = 0; index < length; ++index) {
        facts.digest += hex[digest[index] >> 4];
        facts.digest += hex[digest[index] & 0xf];
    }
    return facts;
}
