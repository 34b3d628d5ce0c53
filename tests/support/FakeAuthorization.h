#pragma once

#include <QString>
#include <QStringList>

// The osascript stand-in built exactly like the installer's, except that its authorization
// command is tests/support/fake-authorization.sh. While an object of this class lives, the fake
// records its arguments into `recordFile` as the stand-ins of FakeTool.h do (recordedArguments
// reads them) and then runs them (Grant) or exits 126 as pkexec does when the authorization is
// refused or dismissed (Refuse). It learns both through this process's
// environment, which every child inherits, also through setpriv and the installer's own runner.
// osascript only asks for an authorization when it does not run as root, so tests reach the fake
// by running it as another user (asUnprivilegedUser). One object at a time; main thread.
class FakeAuthorization {
public:
    enum class Answer { Grant, Refuse };

    // The record file must be writable by the user osascript runs as.
    FakeAuthorization(Answer answer, const QString& recordFile);
    ~FakeAuthorization();
    FakeAuthorization(const FakeAuthorization&) = delete;
    FakeAuthorization& operator=(const FakeAuthorization&) = delete;

    // The path of that osascript; its file name is osascript like the real one's.
    static QString osascriptPath();

    // The command line (program first) that runs `program` with `arguments` as the user nobody,
    // group nogroup, without supplementary groups.
    static QStringList asUnprivilegedUser(const QString& program, const QStringList& arguments);
};
