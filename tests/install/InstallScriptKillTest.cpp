#include "tests/install/InstallScriptFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct KillCase {
    const char* name;
    bool oldVersionInstalled;
    bool exchange; // false: as on a file system that cannot exchange names
    bool usersBundle; // the staged bundle is the user nobody's, so a run as root copies it entry by entry
};

class InstallScriptKilled : public InstallScriptFixture, public testing::WithParamInterface<KillCase> {
protected:
    QStringList hooks(const QString& stopAt) const
    {
        QStringList hooks { QStringLiteral("MIRVA_TEST_STOP_AT_STEPS=") + stopAt };
        if (!GetParam().exchange)
            hooks.append(QStringLiteral("MIRVA_TEST_NO_EXCHANGE=1"));
        return hooks;
    }

    // A bundle that a run refuses as soon as it has taken it, since it holds a FIFO: a run given
    // it recovers what a killed run left and then stops, without the checks of a whole run. Made
    // afresh for each run, which moves it away.
    QString refusedStaged()
    {
        const QString bundle = path(QStringLiteral("refused/Staged.app"));
        QDir(bundle).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(bundle));
        EXPECT_EQ(::mkfifo(QFile::encodeName(bundle + QStringLiteral("/fifo")).constData(), 0600), 0);
        return bundle;
    }

    // What may be at the target between runs: the old application or the new one, whole.
    void expectOldOrNewApplication() const
    {
        const std::optional<QString> version = wholeVersionAtTarget();
        if (version == QStringLiteral("2.0"))
            return;
        if (GetParam().oldVersionInstalled)
            EXPECT_EQ(version, QStringLiteral("1.0"));
        else
            EXPECT_FALSE(QFileInfo::exists(target()) || QFileInfo(target()).isSymLink());
    }

    // Runs the installation of 2.0 once for each of its steps, over the old application if the case
    // has one, and calls `atStep` with the run stopped after that step; the last run, which ends
    // before its step, must install 2.0 and leave nothing beside it.
    void forEachStep(const std::function<void(QProcess& run)>& atStep)
    {
        const QString installedOld = path(QStringLiteral("installed-old"));
        if (GetParam().oldVersionInstalled) {
            ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
            ASSERT_TRUE(QDir().rename(destination(), installedOld));
        }
        const QString newApp = staged(QStringLiteral("2.0"));
        constexpr int stepLimit = 200;
        int step = 1;
        for (; step < stepLimit; ++step) {
            SCOPED_TRACE(step);
            QDir(destination()).removeRecursively();
            if (GetParam().oldVersionInstalled) {
                ASSERT_EQ(
                    toolStatus(QStringLiteral("/bin/cp"), { QStringLiteral("-a"), installedOld, destination() }), 0);
            }
            // A user's run moves the staged bundle away, so each run is given its own copy.
            const QString stagedApp = path(QStringLiteral("step/Staged.app"));
            QDir(path(QStringLiteral("step"))).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("step"))));
            ASSERT_EQ(toolStatus(QStringLiteral("/bin/cp"), { QStringLiteral("-a"), newApp, stagedApp }), 0);
            if (GetParam().usersBundle) {
                ASSERT_EQ(toolStatus(QStringLiteral("/bin/chown"),
                              { QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), path(QStringLiteral("step")) }),
                    0);
            }
            QProcess run;
            startWithHooks(run, stagedApp, QStringLiteral("2.0"), hooks(QString::number(step)));
            if (!stoppedAtHook(run)) {
                run.waitForFinished();
                EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(run.exitCode(), 0);
                EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("2.0"));
                EXPECT_EQ(destinationEntries(), QStringList { appName });
                break; // the run ended before this step: every step has been tried
            }
            atStep(run);
        }
        EXPECT_LT(step, stepLimit);
    }

    void SetUp() override
    {
        if (GetParam().usersBundle && geteuid() != 0)
            GTEST_SKIP() << "needs root to hand the staged bundle to another user";
    }
};

// Killed after any step, the target holds the old or the new application whole, never a mix. The
// next run cleans up what the killed one left: it is given a bundle it refuses, so that it only
// recovers, and the old application is still (or again, after a kill between the two renames of
// the fallback) whole at the target, with nothing beside it.
TEST_P(InstallScriptKilled, LeavesOneWholeApplicationAndTheNextRunCleansUp)
{
    forEachStep([this](QProcess& run) {
        ::kill(pid_t(run.processId()), SIGKILL);
        ASSERT_TRUE(run.waitForFinished());
        if (GetParam().exchange)
            expectOldOrNewApplication();
        QProcess recovery;
        startWithHooks(recovery, refusedStaged(), QStringLiteral("2.0"), hooks(QString()));
        ASSERT_TRUE(recovery.waitForFinished());
        EXPECT_EQ(recovery.exitCode(), 1);
        expectOldOrNewApplication();
        EXPECT_TRUE(destinationEntries().isEmpty() || destinationEntries() == QStringList { appName });
    });
}

// Ended by SIGTERM after any step, a run undoes what it has begun itself before it exits with a
// failure: the old or the new application whole at the target, and nothing beside it, neither its
// private folder nor its lock file.
TEST_P(InstallScriptKilled, EndedBySigtermUndoesItsOwnWork)
{
    forEachStep([this](QProcess& run) {
        ::kill(pid_t(run.processId()), SIGTERM);
        ::kill(pid_t(run.processId()), SIGCONT);
        ASSERT_TRUE(run.waitForFinished());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 1);
        expectOldOrNewApplication();
        EXPECT_TRUE(destinationEntries().isEmpty() || destinationEntries() == QStringList { appName });
    });
}

INSTANTIATE_TEST_SUITE_P(Moments, InstallScriptKilled,
    testing::Values(KillCase { "Replacing", true, true, false }, KillCase { "FirstInstall", false, true, false },
        KillCase { "ReplacingWithoutExchange", true, false, false },
        KillCase { "FirstInstallWithoutExchange", false, false, false },
        KillCase { "ReplacingFromAUsersBundle", true, true, true }),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

} // namespace
