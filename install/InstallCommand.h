#pragma once

#include <QString>
#include <QStringList>

// The text of the one command that goes through a shell: the installation script run by
// `do shell script`. Every function here is pure and may be called from any thread.

// `word` as one POSIX single-quoted shell word: each apostrophe becomes '\'' and the whole is put
// between apostrophes, so no character of it is special to the shell.
QString shellQuoted(const QString& word);

// `text` ready to stand between the double quotes of an AppleScript string literal: backslashes
// doubled first, then double quotes preceded by a backslash (the other order would double the
// backslashes the second step adds).
QString appleScriptEscaped(const QString& text);

// The shell command line: every word quoted, joined by single spaces.
QString shellCommandLine(const QStringList& words);

// `do shell script "<escaped command line>"`, followed by " with administrator privileges" when
// `administrator` is set: the text that osascript receives after -e.
QString appleScriptText(const QStringList& words, bool administrator);
