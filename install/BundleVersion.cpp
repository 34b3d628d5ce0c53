/*
 * Reads a bundle's version string; a path that does not open gives nothing, without throwing.
 */
#include "install/BundleVersion.h"

#include "platform/Bundle.h"

std::optional<QString> bundleShortVersion(const QString& bundlePath)
{
    const std::optional<Bundle> bundle = Bundle::open(bundlePath);
    if (!bundle)
        return std::nullopt;
    return bundle->infoString("CFBundleShortVersionString");
}
