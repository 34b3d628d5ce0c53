/*
 * Adapts the shared record decoder to Qt: it supplies the URL check, turns the decoder's error
 * into a DecodingError with the same text, and converts the strings to QString.
 */
#include "release/DesktopRelease.h"

#include "release/DecodingError.h"
#include "tools/release-protocol/ReleaseRecord.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <string>

namespace {

bool isStrictURL(const std::string& text) { return QUrl(QString::fromStdString(text), QUrl::StrictMode).isValid(); }

// Keeps an absent member distinct from an empty one, which archiveURL() needs to choose between
// the two URLs.
std::optional<QString> optionalText(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

} // namespace

DesktopRelease decodeDesktopRelease(const nlohmann::json& record)
{
    ReleaseRecord decoded;
    try {
        decoded = decodeReleaseRecord(record, isStrictURL);
    } catch (const RecordDecodingError& error) {
        throw DecodingError(QString::fromStdString(error.what()));
    }
    // The values are matched by position, so they must follow the member order of DesktopRelease;
    // two swapped strings would still compile.
    return DesktopRelease {
        QString::fromStdString(decoded.productCode),
        QString::fromStdString(decoded.platform),
        QString::fromStdString(decoded.channel),
        QString::fromStdString(decoded.versionName),
        decoded.buildNumber,
        optionalText(decoded.packageUrl),
        optionalText(decoded.downloadUrl),
        QString::fromStdString(decoded.packageHash),
        decoded.packageSize,
    };
}
