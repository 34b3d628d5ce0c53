#include "tests/support/FakeAuthorization.h"

#include <QFile>

namespace FakeAuthorization {

QString osascriptPath() { return QStringLiteral(MIRVA_FAKE_AUTHORIZATION_OSASCRIPT); }

QProcessEnvironment environment(Answer answer, const QString& recordFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MIRVA_FAKE_AUTHORIZATION_RECORD"), recordFile);
    environment.insert(QStringLiteral("MIRVA_FAKE_AUTHORIZATION_ANSWER"),
        answer == Answer::Grant ? QStringLiteral("grant") : QStringLiteral("refuse"));
    return environment;
}

QStringList recordedArguments(const QString& recordFile)
{
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray& argument : file.readAll().split('\0'))
        arguments.append(QString::fromUtf8(argument));
    arguments.removeLast(); // after the last argument's terminator
    return arguments;
}

QStringList asUnprivilegedUser(const QString& program, const QStringList& arguments)
{
    return QStringList { QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=nobody"),
        QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"), QStringLiteral("--"), program }
    + arguments;
}

} // namespace FakeAuthorization
