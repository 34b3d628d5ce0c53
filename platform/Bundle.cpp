/*
 * Holds one InfoDictionary, built in open() and shared by copies of the Bundle, and hands out its
 * strings as QString.
 */
#include "platform/Bundle.h"

#include "tools/check-bundle-info/BundleInfo.h"
#include "tools/common/ToolError.h"

#include <QFile>

std::optional<Bundle> Bundle::open(const QString& path)
{
    try {
        // Only ToolError becomes an empty result; other exceptions, such as std::bad_alloc, reach
        // the caller.
        return Bundle(std::make_shared<const InfoDictionary>(QFile::encodeName(path).toStdString()));
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

std::optional<QString> Bundle::bundleIdentifier() const { return infoString("CFBundleIdentifier"); }

std::optional<QString> Bundle::infoString(const char* key) const
{
    const std::optional<std::string> value = info->string(key);
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}
