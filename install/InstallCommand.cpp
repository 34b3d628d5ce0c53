#include "install/InstallCommand.h"

QString shellQuoted(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Backslashes first: the quote step adds backslashes that must not be doubled.
QString appleScriptEscaped(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

QString appleScriptText(const QStringList& words, bool administrator)
{
    QStringList quoted;
    for (const QString& word : words)
        quoted << shellQuoted(word);
    return QStringLiteral("do shell script \"") + appleScriptEscaped(quoted.join(QLatin1Char(' '))) + QLatin1Char('"')
        + (administrator ? QStringLiteral(" with administrator privileges") : QString());
}
