#pragma once

#include <QString>
#include <QStringList>

// POSIX single quoting: the word as one single-quoted shell word.
QString shellQuoted(const QString& word);

// The text ready to stand between the double quotes of an AppleScript string literal.
QString appleScriptEscaped(const QString& text);

// "do shell script" with the quoted `words` as its command line, asking for administrator
// privileges when `administrator` is set.
QString appleScriptText(const QStringList& words, bool administrator);
