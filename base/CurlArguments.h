#pragma once

#include <QStringList>

// What every curl transfer begins with: HTTPS only, redirects included; an HTTP error status
// fails curl instead of saving the page.
inline QStringList httpsOnlyCurlArguments()
{
    return {
        QStringLiteral("--fail"),
        QStringLiteral("--silent"),
        QStringLiteral("--show-error"),
        QStringLiteral("--location"),
        QStringLiteral("--proto"),
        QStringLiteral("=https"),
        QStringLiteral("--proto-redir"),
        QStringLiteral("=https"),
    };
}
