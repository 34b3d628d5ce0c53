/*
 * Runs installation attempts in a separate helper process and judges them by the lines it prints,
 * the arguments recorded by the fake authorization command, and what remains at the destination
 * and in the cache. The fixture prepares a folder that the user nobody may write and another that
 * it may not; attempt() starts the helper with a destination in one of them and returns its
 * output. Where a test needs an authorization answer, it creates the FakeAuthorization before
 * calling attempt().
 */
#include "tests/support/FakeAuthorization.h"
#include "tests/support/FakeTool.h"
#include "tests/support/NobodyFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString helperName = QStringLiteral("attempt-helper");

// Attempts run by a helper process, as the unprivileged user nobody where rights matter: a
// destination that user may write needs no authorization; one it may not write asks the
// (fake) authorization command, which refuses here.
class InstallationRightsTest : public NobodyFixture {
protected:
    void prepare() override
    {
        for (const char* folder : { "cache", "user-owned", "records" })
            nobodysFolder(QString::fromLatin1(folder));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("root-owned"))));
        openToOthers(root.filePath(QStringLiteral("root-owned")));
    }

    // The helper's printed lines for an attempt into `destination`, run by `program` (the build's
    // helper or a copy) as nobody or as root.
    QStringList attempt(const QString& program, const QString& destination, bool asNobody)
    {
        const QStringList arguments { service.baseURL(), destination, toolsFolder(),
            FakeAuthorization::osascriptPath() };
        QStringList command = asNobody ? FakeAuthorization::asUnprivilegedUser(program, arguments)
                                       : QStringList { program } + arguments;
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        helper.setProcessEnvironment(environment);
        // start() takes the argument list by reference, so it sees the list after takeFirst() has
        // removed the program, whichever argument is evaluated first.
        helper.start(command.takeFirst(), command);
        helper.waitForFinished(120000);
        // Without SkipEmptyParts the final newline would add an empty last entry and shift the
        // tests' comparisons of the last lines.
        return QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QString toolsFolder() { return QFileInfo(testSettings(QString()).dittoPath).path(); }

    QStringList cacheFolder() const
    {
        // Hidden entries count, so leftover dot files show up; a folder that does not exist also
        // gives an empty list.
        return QDir(root.filePath(QStringLiteral("cache/com.velloa.MIRVAInstaller")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Declared before release, whose initializer takes it: members are constructed in this order.
    TestReleaseService service;
    SignedRelease release { service, QStringLiteral("9.9.9") };
    const QString helper = QCoreApplication::applicationDirPath() + QLatin1Char('/') + helperName;
    const QString record = root.filePath(QStringLiteral("records/authorization"));
};

TEST_F(InstallationRightsTest, WritableDestinationInstallsWithoutAskingForAuthorization)
{
    FakeAuthorization authorization(FakeAuthorization::Answer::Grant, record);
    const QString destination = root.filePath(QStringLiteral("user-owned/mirva"));
    const QStringList lines = attempt(helper, destination, true);
    EXPECT_TRUE(lines.contains(QStringLiteral("show 安装完成 | MIRVA 9.9.9 已安装到所选位置")))
        << lines.join('\n').toStdString();
    // The fake would grant a request, so the installation could succeed either way; only the empty
    // record shows that none was made.
    EXPECT_EQ(recordedArguments(record), QStringList());
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/VelloaMIRVA.app")).isDir());
    EXPECT_EQ(cacheFolder(), QStringList());
}

TEST_F(InstallationRightsTest, RefusedAuthorizationEndsWithOsascriptsMessageAndChangesNothing)
{
    FakeAuthorization authorization(FakeAuthorization::Answer::Refuse, record);
    const QString destination = root.filePath(QStringLiteral("root-owned/mirva"));
    const QStringList lines = attempt(helper, destination, true);
    ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
    // Only the end of the output is fixed: with 9 lines, mid(5) yields the last 4.
    EXPECT_EQ(lines.mid(lines.size() - 4),
        QStringList(
            { "show 安装未完成 | 操作失败或被取消（osascript，退出码 1）", "finish", "installing 0", "closes 1" }));
    const QStringList asked = recordedArguments(record);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.mid(0, 2), QStringList({ "/bin/sh", "-c" }));
    // The third argument is the script for sh, which names the bundle in single quotes so that the
    // shell takes the path literally.
    EXPECT_TRUE(asked[2].contains(QStringLiteral("'") + destination + QStringLiteral("/VelloaMIRVA.app'")));
    EXPECT_FALSE(QFileInfo::exists(destination));
    // Unlike after a success, the downloaded archive stays in the cache, named by its digest, and
    // nothing else does.
    EXPECT_EQ(cacheFolder(), QStringList { QString::fromStdString(release.digest() + ".zip") });
}

// An installer whose resources lack the installation script: a copy of the helper in a folder
// of its own.
TEST_F(InstallationRightsTest, WithoutTheScriptTheStageFailsAndTheWindowCanClose)
{
    QTemporaryDir bin;
    const QString copy = bin.filePath(helperName);
    ASSERT_TRUE(QFile::copy(helper, copy));
    // Not run as nobody: QTemporaryDir gives access to its owner alone, so that user could not
    // start the copy.
    const QStringList lines = attempt(copy, root.filePath(QStringLiteral("root-owned/mirva")), false);
    ASSERT_GE(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 6),
        QStringList({ "phase 2", "show 正在安装 MIRVA 9.9.9 | 请在系统弹窗中授权安装",
            "show 安装未完成 | 安装器缺少安装组件，请重新下载", "finish", "installing 0", "closes 1" }));
    EXPECT_TRUE(lines.contains(QStringLiteral("beginInstalling")));
}

} // namespace
