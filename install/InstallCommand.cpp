/*
 * Builds the osascript text in two nested layers: shell quoting inside, AppleScript escaping
 * outside. AppleScript undoes its layer first, so the shell receives the quoted words intact.
 */
#include "install/InstallCommand.h"

QString shellQuoted(const QString& word)
{
    QString quoted = word;
    // The apostrophe closes the quoted part, is added escaped, and opens the next: it's becomes
    // 'it'\''s', whose backslash appleScriptEscaped later doubles.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString appleScriptEscaped(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

QString shellCommandLine(const QStringList& words)
{
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString& word : words)
        quoted.append(shellQuoted(word));
    return quoted.join(QLatin1Char(' '));
}

QString appleScriptText(const QStringList& words, bool administrator)
{
    QString text
        = QStringLiteral("do shell script \"") + appleScriptEscaped(shellCommandLine(words)) + QLatin1Char('"');
    if (administrator)
        text += QStringLiteral(" with administrator privileges");
    return text;
}
