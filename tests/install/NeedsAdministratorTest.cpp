#include "tests/support/FakeAuthorization.h"
#include "tests/support/NobodyFixture.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Folders owned by root and by the unprivileged user `nobody`, who answers the question.
class NeedsAdministratorTest : public NobodyFixture {
protected:
    void prepare() override
    {
        makeFolder("root-owned", 0);
        makeFolder("user-owned", nobody);
        makeFolder("user-owned/with-app", nobody);
        makeFolder("user-owned/with-app/VelloaMIRVA.app", nobody);
        makeFolder("user-owned/with-root-app", nobody);
        makeFolder("user-owned/with-root-app/VelloaMIRVA.app", 0);
        makeFolder("root-owned/user-mirva", nobody);
    }

    void makeFolder(const QString& relative, uid_t owner) const
    {
        const QString path = root.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), owner, owner), 0);
    }

    // needsAdministrator as the user nobody, for a destination under the test's folder.
    QString answerAsNobody(const QString& destination) const
    {
        const QString folder = root.filePath(destination);
        QStringList command = FakeAuthorization::asUnprivilegedUser(
            QCoreApplication::applicationDirPath() + QStringLiteral("/needs-administrator-helper"),
            { folder, folder + QStringLiteral("/VelloaMIRVA.app") });
        QProcess helper;
        helper.start(command.takeFirst(), command);
        helper.waitForFinished();
        return QString::fromLocal8Bit(helper.readAllStandardOutput()).trimmed();
    }
};

TEST_F(NeedsAdministratorTest, AnswersFromTheNearestExistingFolderAndTheTarget)
{
    const struct {
        const char* destination;
        const char* answer;
    } cases[] = {
        { "root-owned/mirva", "yes" }, // nearest existing folder not writable
        { "root-owned", "yes" }, { "user-owned/mirva", "no" }, // first install below a writable folder
        { "user-owned/a/b/mirva", "no" }, // several missing levels
        { "user-owned", "no" }, // exists, no target yet
        { "user-owned/with-app", "no" }, // writable target
        { "user-owned/with-root-app", "yes" }, // target not writable inside a writable folder
        { "root-owned/user-mirva", "no" }, // writable folder inside a folder that is not
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(answerAsNobody(QString::fromUtf8(testCase.destination)), QString::fromUtf8(testCase.answer))
            << testCase.destination;
}

} // namespace
