#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The osascript stand-in built exactly like the installer's, except that its authorization
// command is tests/support/fake-authorization.sh: the fake records its arguments into a file the
// test names and then runs them (an authorization granted) or exits 126 (refused or dismissed).
// osascript only asks for an authorization when it does not run as root, so tests reach that path
// by running it as another user (asUnprivilegedUser). Every function here may be called from any
// thread.
namespace FakeAuthorization {

enum class Answer { Grant, Refuse };

// The path of that osascript; its file name is osascript like the real one's.
QString osascriptPath();

// The process environment plus the variables that tell the fake where to record and how to
// answer. The record file must be writable by the user osascript runs as.
QProcessEnvironment environment(Answer answer, const QString& recordFile);

// The arguments the fake has received so far, in order; empty when it never ran.
QStringList recordedArguments(const QString& recordFile);

// The command line that runs `program` with `arguments` as the user nobody (group nogroup, no
// supplementary groups), through setpriv: program and arguments for QProcess.
QStringList asUnprivilegedUser(const QString& program, const QStringList& arguments);

} // namespace FakeAuthorization
