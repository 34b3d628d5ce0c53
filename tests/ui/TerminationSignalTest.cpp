#include "install/BundleVersion.h"
#include "tests/support/ArchiveFiles.h"
#include "tests/support/FakeTool.h"
#include "tests/support/InstallerProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "tests/support/ToolStatus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <ostream>

namespace {

enum class Phase { lookup, download, checks, installation };

struct SignalCase {
    const char* name;
    Phase phase;
    int signal;
};

void PrintTo(const SignalCase& signalCase, std::ostream* stream) { *stream << signalCase.name; }

// SIGTERM, SIGINT, SIGHUP and SIGQUIT sent to the installer's process, which runs its real entry point with a user
// who only clicked "立即安装": nothing but the signal can end it. Each phase is held by its tool
// or its service until the signal has been sent.
class TerminationSignals : public testing::TestWithParam<SignalCase> {
protected:
    // The release carries a megabyte that does not compress, so that its download can be held
    // half-way with what curl has written already on disk.
    static void SetUpTestSuite()
    {
        release = new SignedRelease(QStringLiteral("9.9.9"), [](const QString& bundle) {
            QFile padding(bundle + QStringLiteral("/Contents/Resources/padding"));
            padding.open(QIODevice::WriteOnly);
            QByteArray bytes(1048576, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            padding.write(bytes);
        });
    }
    static void TearDownTestSuite() { delete release; }

    TerminationSignals() { qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit()); }
    ~TerminationSignals() override { qunsetenv("XDG_CACHE_HOME"); }

    QString cacheFile(const std::string& name) const
    {
        return caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller/") + QString::fromStdString(name));
    }

    QStringList cacheFolder() const
    {
        return QDir(caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller")))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }

    bool lookupAsked() const
    {
        const std::vector<RecordedRequest> requests = service.requests();
        return std::any_of(requests.begin(), requests.end(),
            [](const RecordedRequest& request) { return request.path == TestReleaseService::releasesPath; });
    }

    // Starts the installer with the phase held, and returns the tool that holds it once it does.
    pid_t holdPhase(Phase phase)
    {
        const qint64 held = release->archiveContent().size() / 2;
        release->serve(service, { .holdAfter = phase == Phase::download ? std::optional(size_t(held)) : std::nullopt });
        if (phase == Phase::lookup)
            service.respond(TestReleaseService::releasesPath, TestReleaseService::stalled());
        const Settings built = testSettings(QString());
        installer = std::make_unique<InstallerProcess>(InstallerRun { .baseURL = service.baseURL(),
            .curl = pidRecordingCurl(tools.path()),
            .ditto = phase == Phase::checks
                ? heldTool(tools.path(), QStringLiteral("ditto"), built.dittoPath, Hold::afterRun)
                : built.dittoPath,
            .osascript = phase == Phase::installation
                ? heldTool(tools.path(), QStringLiteral("osascript"), built.osascriptPath, Hold::beforeRun)
                : built.osascriptPath,
            .destination = destination,
            .user = InstallerRun::User::onlyClicks,
            .alertLog = alerts });

        const QDeadlineTimer deadline(30000);
        const auto waitUntil = [&deadline](const std::function<bool()>& held) {
            while (!held() && !deadline.hasExpired())
                QThread::msleep(10);
            return held();
        };
        switch (phase) {
        case Phase::lookup:
            return waitUntil([this] { return lookupAsked(); }) ? recordedCurl(tools.path()) : 0;
        case Phase::download:
            // curl's own buffer may still hold the last bytes it received.
            return waitUntil([&] { return sizeOrAbsent(partialPath()) >= held / 2; }) ? recordedCurl(tools.path()) : 0;
        case Phase::checks:
        case Phase::installation:
            const QString name = phase == Phase::checks ? QStringLiteral("ditto") : QStringLiteral("osascript");
            const bool stopped = waitUntil([&] {
                const pid_t tool = recordedTool(tools.path(), name);
                return tool > 0 && waitForProcessStop(tool, 0);
            });
            return stopped ? recordedTool(tools.path(), name) : 0;
        }
        return 0;
    }

    QString partialPath() const { return cacheFile(release->digest() + ".zip.partial"); }

    // However it ended, the installer left no single-instance file among its cached files, and in
    // the runtime folder only the lock file, which is never removed.
    void expectGuardGone() const
    {
        EXPECT_EQ(guardFiles(caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller"))), QStringList());
        EXPECT_EQ(guardFiles(testRuntimeFolder()), QStringList { QStringLiteral("com.velloa.MIRVAInstaller.lock") });
    }

    static SignedRelease* release;
    TestReleaseService service;
    QTemporaryDir caches;
    QTemporaryDir tools;
    QTemporaryDir work;
    const QString destination = work.filePath(QStringLiteral("Applications/mirva"));
    const QString alerts = work.filePath(QStringLiteral("alerts"));
    std::unique_ptr<InstallerProcess> installer;
};

SignedRelease* TerminationSignals::release = nullptr;

// Before the installation, a signal ends the attempt as "退出" does, at once: the tool is
// stopped, the installer ends with status 0, and a partial download stays for the next start.
TEST_P(TerminationSignals, EndTheInstallerAtOnceBeforeTheInstallation)
{
    const Phase phase = GetParam().phase;
    const pid_t tool = holdPhase(phase);
    ASSERT_GT(tool, 0) << "the phase was never held";
    const qint64 partial = sizeOrAbsent(partialPath());

    installer->signal(GetParam().signal);
    EXPECT_EQ(installer->waitForEnd(10000), 0);
    EXPECT_TRUE(waitForProcessEnd(tool, 5000)) << "the tool outlived the installer";
    EXPECT_EQ(fileLines(alerts), QStringList());
    if (phase == Phase::download) {
        const qint64 kept = sizeOrAbsent(partialPath());
        EXPECT_GE(kept, partial);
        EXPECT_EQ(contents(partialPath()), release->archiveContent().first(std::max<qint64>(kept, 0)).toStdString());
    }
    if (phase == Phase::checks) {
        EXPECT_TRUE(cacheFolder().contains(QString::fromStdString(release->digest() + ".zip")));
    }
    expectGuardGone();
}

INSTANTIATE_TEST_SUITE_P(BeforeInstallation, TerminationSignals,
    testing::Values(SignalCase { "LookupTerminate", Phase::lookup, SIGTERM },
        SignalCase { "LookupInterrupt", Phase::lookup, SIGINT },
        SignalCase { "DownloadTerminate", Phase::download, SIGTERM },
        SignalCase { "DownloadInterrupt", Phase::download, SIGINT },
        SignalCase { "DownloadHangup", Phase::download, SIGHUP },
        SignalCase { "DownloadQuit", Phase::download, SIGQUIT },
        SignalCase { "ChecksTerminate", Phase::checks, SIGTERM },
        SignalCase { "ChecksInterrupt", Phase::checks, SIGINT }),
    [](const auto& info) { return std::string(info.param.name); });

class SignalDuringInstallation : public TerminationSignals { };

// A system installation that has begun runs to its end: the signal neither stops osascript nor
// ends the installer while the installation is held; once it ends the attempt completes as usual,
// and then the installer ends with status 0, without an alert, leaving a whole, valid bundle.
TEST_P(SignalDuringInstallation, WaitsForTheInstallationThenEnds)
{
    const pid_t osascript = holdPhase(Phase::installation);
    ASSERT_GT(osascript, 0) << "the installation was never held";

    installer->signal(GetParam().signal);
    // That nothing ends can only be seen by waiting; a stopped tool that is terminated ends at once.
    const QDeadlineTimer settled(1000);
    while (!settled.hasExpired() && !processHasEnded(osascript) && !processHasEnded(installer->processId()))
        QThread::msleep(10);
    ASSERT_FALSE(processHasEnded(osascript)) << "osascript was stopped during the installation";
    ASSERT_EQ(installer->waitForEnd(0), -1) << "the installer ended during the installation";

    kill(osascript, SIGCONT);
    EXPECT_EQ(installer->waitForEnd(20000), 0);
    EXPECT_EQ(fileLines(alerts), QStringList());
    const QString target = destination + QStringLiteral("/VelloaMIRVA.app");
    EXPECT_EQ(bundleShortVersion(target), QStringLiteral("9.9.9"));
    EXPECT_EQ(toolStatus(testSettings(QString()).codesignPath,
                  { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), target }),
        0);
    // The archive and the staging folder are gone, as after any success.
    EXPECT_EQ(cacheFolder(), QStringList());
    expectGuardGone();
}

INSTANTIATE_TEST_SUITE_P(Installation, SignalDuringInstallation,
    testing::Values(SignalCase { "Terminate", Phase::installation, SIGTERM },
        SignalCase { "Interrupt", Phase::installation, SIGINT }, SignalCase { "Hangup", Phase::installation, SIGHUP },
        SignalCase { "Quit", Phase::installation, SIGQUIT }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
