#include "base/InstallerError.h"
#include "release/DecodingError.h"
#include "release/ReleaseAnswer.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

const QString channels[] = { QStringLiteral("stable-x64"), QStringLiteral("stable-arm64") };

// What every accepted release must satisfy, whatever the answer looked like.
void checkAccepted(const DesktopRelease& release, const QString& channel)
{
    const std::optional<QString> archive = release.archiveURL();
    const bool sound = release.productCode == QLatin1String("mirva") && release.platform == QLatin1String("macos")
        && release.channel == channel && release.packageSize > 0 && archive
        && archive->startsWith(QLatin1String("https:")) && release.packageHash.size() == 64;
    if (!sound)
        std::abort();
}

} // namespace

// Any answer of the release service either gives a sound release or fails with one of the
// errors the query is meant to show; anything else (a crash, another exception) is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& channel : channels) {
        try {
            checkAccepted(acceptedRelease(answer, channel), channel);
        } catch (const InstallerError&) {
        } catch (const DecodingError&) {
        }
    }
    return 0;
}
