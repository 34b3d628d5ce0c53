#include "tests/install/InstallScriptFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace {

// Runs the script given as $0 as /bin/bash would, but kills it with SIGKILL just before its
// $1-th command, counting the commands of functions, subshells and traps too: a kill moment
// without any timing.
const QString killedBeforeStep = QStringLiteral(
    R"(set -T; kill_at=$1; steps=0; trap '((++steps == kill_at)) && kill -KILL $$' DEBUG; . "$0" "${@:2}")");

struct KillCase {
    const char* name;
    bool oldVersionInstalled;
    bool exchange; // false: the script as on a file system that cannot exchange names
};

class InstallScriptKilled : public InstallScriptFixture, public testing::WithParamInterface<KillCase> {
protected:
    QString script() const { return GetParam().exchange ? installScript() : noExchangeInstallScript(); }

    // A bundle that the script refuses as soon as it has taken it, since it holds a FIFO: a run
    // given it recovers what a killed run left and then stops, without the checks of a whole run.
    // Made afresh for each run, which moves it away.
    QString refusedStaged()
    {
        const QString bundle = path(QStringLiteral("refused/Staged.app"));
        QDir(bundle).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(bundle));
        EXPECT_EQ(::mkfifo(QFile::encodeName(bundle + QStringLiteral("/fifo")).constData(), 0600), 0);
        return bundle;
    }

    int runKilledBeforeStep(int step, const QString& stagedApp) const
    {
        return toolStatus(QStringLiteral("/bin/bash"),
            { QStringLiteral("-c"), killedBeforeStep, script(), QString::number(step), stagedApp, target(),
                QStringLiteral("2.0"), QStringLiteral("0") });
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
};

// For every kill moment, the target holds the old or the new application whole, never a mix. The
// next run cleans up what the killed one left: it is given a bundle it refuses, so that it only
// recovers, and the old application is still (or again, after a kill between the two renames of
// the fallback) whole at the target.
TEST_P(InstallScriptKilled, LeavesOneWholeApplicationAndTheNextRunCleansUp)
{
    const QString installedOld = path(QStringLiteral("installed-old"));
    if (GetParam().oldVersionInstalled) {
        ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
        ASSERT_TRUE(QDir().rename(destination(), installedOld));
    }
    const QString newApp = staged(QStringLiteral("2.0"));
    constexpr int stepLimit = 500;
    int step = 1;
    for (; step < stepLimit; ++step) {
        SCOPED_TRACE(step);
        QDir(destination()).removeRecursively();
        if (GetParam().oldVersionInstalled) {
            ASSERT_EQ(toolStatus(QStringLiteral("/bin/cp"), { QStringLiteral("-a"), installedOld, destination() }), 0);
        }
        // A run moves the staged bundle away, so each one is given its own copy.
        const QString stagedApp = path(QStringLiteral("step/Staged.app"));
        QDir(path(QStringLiteral("step"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("step"))));
        ASSERT_EQ(toolStatus(QStringLiteral("/bin/cp"), { QStringLiteral("-a"), newApp, stagedApp }), 0);
        const int status = runKilledBeforeStep(step, stagedApp);
        if (status == 0) {
            EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("2.0"));
            EXPECT_EQ(destinationEntries(), QStringList { appName });
            break; // the script ended before this step: every moment has been tried
        }
        ASSERT_EQ(status, SIGKILL);
        if (GetParam().exchange)
            expectOldOrNewApplication();
        EXPECT_EQ(install(refusedStaged(), QStringLiteral("2.0"), script()), 1);
        expectOldOrNewApplication();
        EXPECT_TRUE(destinationEntries().isEmpty() || destinationEntries() == QStringList { appName });
    }
    EXPECT_LT(step, stepLimit);
}

INSTANTIATE_TEST_SUITE_P(Moments, InstallScriptKilled,
    testing::Values(KillCase { "Replacing", true, true }, KillCase { "FirstInstall", false, true },
        KillCase { "ReplacingWithoutExchange", true, false }, KillCase { "FirstInstallWithoutExchange", false, false }),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

} // namespace
