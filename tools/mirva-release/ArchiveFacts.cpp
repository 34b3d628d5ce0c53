/*
 * Computes an archive's SHA-256 and byte count in one pass, block by block, so that both describe
 * the same bytes and a large file is never held in memory whole.
 */
#include "tools/mirva-release/ArchiveFacts.h"

#include "tools/common/Sha256Digest.h"
#include "tools/common/ToolError.h"
#include "tools/mirva-release/Interruption.h"

#include <fstream>
#include <memory>
#include <span>

namespace {

constexpr size_t digestBlockSize = 1024 * 1024;

} // namespace

ArchiveFacts archiveFacts(const std::string& archive)
{
    std::ifstream input(archive, std::ios::binary);
    if (!input)
        throw ToolError(archive + ": cannot read");
    try {
        Sha256Digest digest(linkedSha256Functions());
        ArchiveFacts facts;
        const auto block = std::make_unique_for_overwrite<char[]>(digestBlockSize);
        // A short last read sets eof and fail together, yet gcount() still tells its bytes: 2.5
        // MiB arrives as 1, 1 and 0.5 MiB, and an empty file as one read of 0 bytes.
        while (input) {
            throwIfInterrupted();
            input.read(block.get(), std::streamsize(digestBlockSize));
            digest.update(std::as_bytes(std::span(block.get(), size_t(input.gcount()))));
            facts.size += input.gcount();
        }
        if (!input.eof())
            throw ToolError(archive + ": cannot read");
        facts.digest = digest.finish();
        return facts;
    } catch (const DigestFailure&) {
        throw ToolError(archive + ": cannot read");
    }
}
