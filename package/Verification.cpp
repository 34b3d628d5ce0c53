#include "package/Verification.h"

#include "base/InstallerError.h"
#include "base/Mebibyte.h"
#include "base/Runner.h"
#include "package/PackageTexts.h"
#include "package/Sha256.h"
#include "platform/FileSystem.h"
#include "platform/InputFile.h"
#include "release/DesktopRelease.h"

#include <cstddef>
#include <memory>
#include <span>

namespace {

// Memory stays bounded by one chunk whatever the archive's size.
constexpr std::size_t chunkSize = mebibyte;

// The digest of the file at `path`, read chunk by chunk; a cancellation request stops it before
// the next chunk is hashed.
QString sha256OfFile(const QString& path, Runner& runner)
{
    InputFile file(path);
    const auto chunk = std::make_unique_for_overwrite<std::byte[]>(chunkSize);
    const std::span buffer(chunk.get(), chunkSize);
    Sha256 digest;
    while (const std::size_t length = file.read(buffer)) {
        runner.checkCancelled();
        digest.update(buffer.first(length));
    }
    return digest.finish();
}

} // namespace

void verify(const QString& path, const DesktopRelease& release, Runner& runner)
{
    if (fileSize(path) != release.packageSize)
        throw InstallerError(PackageTexts::sizeCheckFailed);
    if (sha256OfFile(path, runner) != release.packageHash.toLower())
        throw InstallerError(PackageTexts::digestCheckFailed);
}
