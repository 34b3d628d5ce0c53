#include "tests/support/FakeAuthorization.h"
#include "tests/support/FakeTool.h"
#include "tests/support/InstallerProcess.h"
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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What an attempt is interrupted by while ditto unpacks, before the attempt that must clean up.
enum class Interruption { none, quit, kill };

// Gives the bundle a folder with a file in it, of mode `mode`.
SignedRelease::Adjustment folderOfMode(mode_t mode)
{
    return [mode](const QString& bundle) {
        const QString folder = bundle + QStringLiteral("/Contents/Resources/Locked");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/data"));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(65536, 'x'));
        file.close();
        chmod(QFile::encodeName(folder).constData(), mode);
    };
}

// Attempts as the user nobody, as the installer runs for a user: what they leave in the cache
// folder. Nothing but the current release's archive, and that only after a failure.
class CleanUpTest : public NobodyFixture {
protected:
    // Nobody's installer keeps its single-instance files in a runtime folder of nobody's own.
    void prepare() override
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
        const QString runtime = nobodysFolder(QStringLiteral("runtime"));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    void TearDown() override
    {
        qunsetenv("XDG_CACHE_HOME");
        qputenv("XDG_RUNTIME_DIR", testsRuntime);
    }

    QString cacheFolder() const { return root.filePath(QStringLiteral("cache/com.velloa.MIRVAInstaller")); }

    QStringList cacheEntries() const
    {
        QStringList entries = QDir(cacheFolder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        entries.sort();
        return entries;
    }

    bool hasStagingFolder() const
    {
        static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
        return !cacheEntries().filter(uuid).isEmpty();
    }

    // Archives of a release that the service no longer offers: one placed, one partly downloaded.
    void leaveStaleArchives() const
    {
        QDir().mkpath(cacheFolder());
        for (const char* name : { "0000000000000000000000000000000000000000000000000000000000000000.zip",
                 "1111111111111111111111111111111111111111111111111111111111111111.zip.partial" }) {
            QFile file(cacheFolder() + QLatin1Char('/') + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
        }
        QProcess::execute(QStringLiteral("chown"),
            { QStringLiteral("-R"), QStringLiteral("nobody:"), root.filePath(QStringLiteral("cache")) });
    }

    // One attempt in the installer's process as nobody, ended by `interruption` while ditto
    // unpacks; returns whether ditto was reached and ended with the installer.
    bool interruptedAttempt(Interruption interruption, const QString& destination) const
    {
        const QString tools = nobodysFolder(QStringLiteral("tools"));
        const QString marker = tools + QStringLiteral("/ditto.pid");
        InstallerProcess installer({ .baseURL = service.baseURL(),
            .ditto = heldTool(tools, QStringLiteral("ditto"), testSettings(QString()).dittoPath, Hold::afterRun),
            .destination = destination,
            .user = interruption == Interruption::quit ? InstallerRun::User::quitsWhenFileExists
                                                       : InstallerRun::User::onlyClicks,
            .quitMarker = marker,
            .asNobody = true });
        pid_t ditto = 0;
        for (int waited = 0; waited < 3000 && !(ditto = recordedTool(tools, QStringLiteral("ditto"))); ++waited)
            QThread::msleep(10);
        if (ditto == 0)
            return false;
        // "退出" may come before ditto has stopped itself.
        if (interruption == Interruption::kill) {
            if (!waitForProcessStop(ditto, 30000))
                return false;
            installer.signal(SIGKILL);
        }
        const int status = installer.waitForEnd(30000);
        return status == (interruption == Interruption::kill ? SIGKILL : 0) && waitForProcessEnd(ditto, 5000);
    }

    // One attempt as nobody, run to its end by the attempt helper; returns its reports.
    QStringList attempt(const QString& destination) const
    {
        const QStringList arguments { service.baseURL(), destination,
            QFileInfo(testSettings(QString()).dittoPath).path(), testSettings(QString()).osascriptPath };
        QStringList command = FakeAuthorization::asUnprivilegedUser(
            QCoreApplication::applicationDirPath() + QStringLiteral("/attempt-helper"), arguments);
        QProcess helper;
        helper.start(command.takeFirst(), command);
        helper.waitForFinished(120000);
        return QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TestReleaseService service;
    const QByteArray testsRuntime = qgetenv("XDG_RUNTIME_DIR");
};

TEST_F(CleanUpTest, AttemptsLeaveNoStagingFolderAndOnlyTheCurrentArchive)
{
    const SignedRelease readOnly(QStringLiteral("9.9.9"), folderOfMode(0555));
    const SignedRelease locked(QStringLiteral("9.9.8"), folderOfMode(0));
    const struct {
        const char* name;
        const SignedRelease& release;
        Interruption interruption;
        QString outcome; // the attempt's last status text
    } cases[] = {
        { "signed release with a 0555 folder", readOnly, Interruption::none,
            QStringLiteral("show 安装完成 | MIRVA 9.9.9 已安装到所选位置") },
        { "refused archive with a 0000 folder", locked, Interruption::none, QStringLiteral("show 安装未完成") },
        { "退出 during the unpacking", readOnly, Interruption::quit,
            QStringLiteral("show 安装完成 | MIRVA 9.9.9 已安装到所选位置") },
        { "kill -9 during the unpacking", readOnly, Interruption::kill,
            QStringLiteral("show 安装完成 | MIRVA 9.9.9 已安装到所选位置") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        nobodysFolder(QStringLiteral("cache"));
        const QString destination = nobodysFolder(QStringLiteral("destination")) + QStringLiteral("/mirva");
        testCase.release.serve(service);
        leaveStaleArchives();
        if (testCase.interruption != Interruption::none) {
            ASSERT_TRUE(interruptedAttempt(testCase.interruption, destination));
            // A quit attempt removes its staging folder as it ends; a killed one cannot, and the
            // next attempt does.
            ASSERT_EQ(hasStagingFolder(), testCase.interruption == Interruption::kill)
                << cacheEntries().join(' ').toStdString();
        }

        const QStringList reports = attempt(destination);
        const QStringList shown = reports.filter(QStringLiteral("show 安装"));
        ASSERT_FALSE(shown.isEmpty()) << reports.join('\n').toStdString();
        EXPECT_TRUE(shown.last().startsWith(testCase.outcome)) << shown.last().toStdString();
        const bool installed = testCase.outcome.contains(QStringLiteral("安装完成"));
        EXPECT_EQ(cacheEntries(),
            installed ? QStringList() : QStringList { QString::fromStdString(testCase.release.digest() + ".zip") });
    }
}

} // namespace
