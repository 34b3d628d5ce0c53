/*
 * Copies a URL in two parts: scheme and host verbatim, then the rest character by character, with
 * brackets and braces percent-encoded.
 */
#include "base/LiteralURL.h"

namespace {

// Where the path begins: after "scheme://" and the host, at the first "/", "?" or "#".
qsizetype pathStart(const QString& url)
{
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    const qsizetype host = scheme < 0 ? 0 : scheme + 3;
    for (qsizetype index = host; index < url.size(); ++index) {
        const QChar character = url[index];
        if (character == QLatin1Char('/') || character == QLatin1Char('?') || character == QLatin1Char('#'))
            return index;
    }
    return url.size();
}

} // namespace

QString literalURL(const QString& url)
{
    const qsizetype start = pathStart(url);
    QString literal = url.left(start);
    for (qsizetype index = start; index < url.size(); ++index) {
        switch (url[index].unicode()) {
        case '[':
            literal += QStringLiteral("%5B");
            break;
        case ']':
            literal += QStringLiteral("%5D");
            break;
        case '{':
            literal += QStringLiteral("%7B");
            break;
        case '}':
            literal += QStringLiteral("%7D");
            break;
        default:
            // Percent signs pass unchanged, so an existing "%5B" is not encoded twice.
            literal += url[index];
        }
    }
    return literal;
}
