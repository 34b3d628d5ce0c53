/*
 * Hands the record file and the answer to child processes through two environment variables that
 * the constructor sets and the destructor removes, so children must be started while the object
 * lives.
 */
#include "tests/support/FakeAuthorization.h"

#include <QFile>

namespace {

constexpr char recordVariable[] = "MIRVA_FAKE_AUTHORIZATION_RECORD";
constexpr char answerVariable[] = "MIRVA_FAKE_AUTHORIZATION_ANSWER";

} // namespace

FakeAuthorization::FakeAuthorization(Answer answer, const QString& recordFile)
{
    qputenv(recordVariable, QFile::encodeName(recordFile));
    qputenv(answerVariable, answer == Answer::Grant ? "grant" : "refuse");
}

FakeAuthorization::~FakeAuthorization()
{
    // Unset rather than restored: a second object alive at the same time would lose its settings
    // here.
    qunsetenv(recordVariable);
    qunsetenv(answerVariable);
}

QString FakeAuthorization::osascriptPath() { return QStringLiteral(MIRVA_FAKE_AUTHORIZATION_OSASCRIPT); }

QStringList FakeAuthorization::asUnprivilegedUser(const QString& program, const QStringList& arguments)
{
    // The "--" ends setpriv's own options, so what follows is taken as the command to run.
    return QStringList { QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=nobody"),
        QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"), QStringLiteral("--"), program }
    + arguments;
}
