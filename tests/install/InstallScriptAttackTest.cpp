#include "base/Settings.h"
#include "tests/install/InstallScriptFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeAuthorization.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr uid_t nobody = 65534;
// A group that root's runner may be given and the user nobody is not in.
const QString runnersGroup = QStringLiteral("4242");
const QString& appName = InstallScriptFixture::appName;

QString helper(const char* name) { return QStringLiteral(MIRVA_ATTACK_HELPERS_DIR "/") + QLatin1String(name); }

// Root installs version 2.0 from the cache folder of the user nobody over root's 1.0, while
// nobody attacks: the staging folder, which holds the bundle, sits beside a link of nobody's to
// the destination folder, so that exchanging the two names makes the staged path name root's
// installed bundle. Whatever nobody does, after every run each entry of the target is root's and
// writable by no one else, the target is 1.0 or 2.0 whole, and root has changed nothing of nobody's.
class InstallScriptAttack : public InstallScriptFixture {
public:
    QString cache() const { return path(QStringLiteral("cache")); }
    QString stagedApp() const { return cache() + QStringLiteral("/staging/") + appName; }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run the installation as root and attack it as another user";
        ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
        ASSERT_EQ(toolStatus(QStringLiteral("/bin/cp"), { QStringLiteral("-a"), destination(), installedOld() }), 0);
        key.sign(BundleBuilder(appName).shortVersion(QStringLiteral("2.0")).build(path(QStringLiteral("template"))));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("nobodys"))));
        chownToNobody(path(QStringLiteral("nobodys")));
    }

protected:
    QString installedOld() const { return path(QStringLiteral("installed-old")); }
    // A folder of nobody's for the attackers' ready files.
    QString nobodys(const QString& name) const { return path(QStringLiteral("nobodys/") + name); }

    static void chownToNobody(const QString& path)
    {
        ASSERT_EQ(toolStatus(QStringLiteral("/bin/chown"),
                      { QStringLiteral("-R"), QStringLiteral("-h"), QStringLiteral("nobody:nogroup"), path }),
            0);
    }

    // A fresh cache folder of nobody's: the staging folder with the signed 2.0, and the link.
    void prepareCache() const
    {
        QDir(cache()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(cache() + QStringLiteral("/staging")));
        ASSERT_EQ(toolStatus(QStringLiteral("/bin/cp"),
                      { QStringLiteral("-a"), path(QStringLiteral("template/")) + appName, stagedApp() }),
            0);
        ASSERT_TRUE(QFile::link(destination(), cache() + QStringLiteral("/link")));
        chownToNobody(cache());
    }

    // Root's 1.0 at the target again, as installed.
    void reinstallOld() const
    {
        QDir(destination()).removeRecursively();
        ASSERT_EQ(toolStatus(QStringLiteral("/bin/cp"), { QStringLiteral("-a"), installedOld(), destination() }), 0);
    }

    static QStringList asNobody(const char* name, const QStringList& arguments)
    {
        return FakeAuthorization::asUnprivilegedUser(helper(name), arguments);
    }

    // Exchanges the staging folder and the link, once, as nobody.
    void exchange() const
    {
        QStringList command
            = asNobody("exchange-names", { cache(), QStringLiteral("staging"), QStringLiteral("link") });
        EXPECT_EQ(toolStatus(command.takeFirst(), command), 0);
    }

    // Starts `command` as nobody on `process` and waits until it has made the file `ready`.
    static void startAttacker(QProcess& process, QStringList command, const QString& ready)
    {
        process.start(command.takeFirst(), command);
        ASSERT_TRUE(
            processEventsUntil([&] { return QFileInfo::exists(ready) || process.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(QFileInfo::exists(ready)) << process.readAllStandardError().toStdString();
    }

    void expectRootsWholeBundleAtTarget() const
    {
        EXPECT_EQ(entriesWhere(target(),
                      [](const struct stat& status) { return status.st_uid != 0 || writableByOthers(status); }),
            QStringList());
        const std::optional<QString> version = wholeVersionAtTarget();
        EXPECT_TRUE(version == QStringLiteral("1.0") || version == QStringLiteral("2.0"))
            << version.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(destinationEntries(), QStringList { appName });
    }

    // Everything in the cache is still nobody's, and nobody's bundle is still there, under
    // whichever of the two names it has now.
    void expectUsersCacheUntouched() const
    {
        EXPECT_EQ(
            entriesWhere(cache(), [](const struct stat& status) { return status.st_uid != nobody; }), QStringList());
        const QString folder = QFileInfo(cache() + QStringLiteral("/staging")).isSymLink()
            ? QStringLiteral("/link/")
            : QStringLiteral("/staging/");
        const QStringList verify { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"),
            cache() + folder + appName };
        EXPECT_EQ(toolStatus(builtSettings().codesignPath, verify), 0);
    }
};

// Nobody exchanges the staging folder with the link before the run or after any one step of it,
// and either undoes the exchange after the next step or never. Before the run the staged path goes
// through a link: refused. Once root has opened the bundle, the path no longer matters: root
// installs the bundle it opened.
TEST_F(InstallScriptAttack, ExchangingTheStagingFolderAtAnyMomentNeverSteersRoot)
{
    for (const bool undone : { true, false }) {
        bool ended = false;
        for (int step = 0; !ended; ++step) {
            SCOPED_TRACE(
                QStringLiteral("exchange after step %1, %2").arg(step).arg(undone ? "undone" : "kept").toStdString());
            reinstallOld();
            prepareCache();
            QStringList stops;
            if (step > 0)
                stops.append(QString::number(step));
            if (undone)
                stops.append(QString::number(step + 1));
            if (step == 0)
                exchange();
            QProcess run;
            startWithHooks(run, stagedApp(), QStringLiteral("2.0"),
                { QStringLiteral("MIRVA_TEST_STOP_AT_STEPS=") + stops.join(QLatin1Char(',')) });
            if (step > 0) {
                ended = !stoppedAtHook(run);
                if (!ended) {
                    exchange();
                    ::kill(pid_t(run.processId()), SIGCONT);
                }
            }
            if (undone && stoppedAtHook(run)) {
                exchange();
                ::kill(pid_t(run.processId()), SIGCONT);
            }
            if (run.state() != QProcess::NotRunning) {
                ASSERT_TRUE(run.waitForFinished());
            }
            EXPECT_EQ(run.exitCode(), step == 0 ? 1 : 0) << run.readAllStandardError().toStdString();
            EXPECT_EQ(wholeVersionAtTarget(), step == 0 ? QStringLiteral("1.0") : QStringLiteral("2.0"));
            expectRootsWholeBundleAtTarget();
            expectUsersCacheUntouched();
        }
    }
}

// Nobody keeps exchanging the two names for the whole of each run.
TEST_F(InstallScriptAttack, ExchangingTheStagingFolderAllTheTimeNeverSteersRoot)
{
    prepareCache();
    QProcess loop;
    startAttacker(loop,
        asNobody("exchange-names",
            { cache(), QStringLiteral("staging"), QStringLiteral("link"), nobodys(QStringLiteral("ready")) }),
        nobodys(QStringLiteral("ready")));
    constexpr int runs = 30;
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        reinstallOld();
        const int status = install(stagedApp(), QStringLiteral("2.0"));
        EXPECT_TRUE(status == 0 || status == 1) << status;
        expectRootsWholeBundleAtTarget();
    }
    loop.kill();
    loop.waitForFinished();
    expectUsersCacheUntouched();
}

// The line `key` of /proc/ID/status, after the key and its tab.
QString statusLine(qint64 id, const QString& key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("(gone)");
    for (const QString& line : QString::fromUtf8(status.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

// The targets of the process's open descriptors, by number.
QMap<int, QString> descriptorsOf(qint64 id)
{
    QMap<int, QString> descriptors;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(id);
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length
            = readlink(QFile::encodeName(folder + QLatin1Char('/') + entry).constData(), target, sizeof target);
        descriptors.insert(entry.toInt(), length > 0 ? QString::fromUtf8(target, length) : QString());
    }
    return descriptors;
}

// Root's runner with a supplementary group: the child that reads nobody's bundle runs as nobody,
// user and group, with no supplementary group, and holds only the bundle and its two pipes to root:
// no descriptor of the destination, the private folder or the lock.
TEST_F(InstallScriptAttack, TheReadingChildHoldsNothingOfRoots)
{
    prepareCache();
    QProcess run;
    run.setEnvironment(QProcess::systemEnvironment() + QStringList { QStringLiteral("MIRVA_TEST_STOP_READER=1") });
    run.start(QStringLiteral("/usr/bin/setpriv"),
        { QStringLiteral("--groups=") + runnersGroup, QStringLiteral("--"), QStringLiteral("/bin/bash"),
            testHooksInstallScript(), stagedApp(), target(), QStringLiteral("2.0"), QStringLiteral("0") });
    qint64 reader = 0;
    ASSERT_TRUE(processEventsUntil([&] { return (reader = childOf(run.processId(), 'T')) != 0; }));
    EXPECT_EQ(statusLine(run.processId(), QStringLiteral("Groups")), runnersGroup);

    const QMap<int, QString> descriptors = descriptorsOf(reader);
    EXPECT_EQ(descriptors.keys(), (QList<int> { 0, 1, 2 }));
    EXPECT_EQ(descriptors.value(0), stagedApp());
    EXPECT_TRUE(descriptors.value(1).startsWith(QStringLiteral("pipe:"))) << descriptors.value(1).toStdString();
    EXPECT_TRUE(descriptors.value(2).startsWith(QStringLiteral("pipe:"))) << descriptors.value(2).toStdString();
    const QString nobodyFourTimes = QStringLiteral("65534\t65534\t65534\t65534");
    EXPECT_EQ(statusLine(reader, QStringLiteral("Uid")), nobodyFourTimes);
    EXPECT_EQ(statusLine(reader, QStringLiteral("Gid")), nobodyFourTimes);
    EXPECT_EQ(statusLine(reader, QStringLiteral("Groups")), QString());

    ::kill(pid_t(reader), SIGCONT);
    ASSERT_TRUE(run.waitForFinished());
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("2.0"));
}

// A folder of nobody's bundle that root's runner may read through a supplementary group alone,
// signed with the rest: the reading child, which has no supplementary group, cannot read it, so
// the run is refused and root's 1.0 stays as it was.
TEST_F(InstallScriptAttack, TheReadingChildHasNoneOfTheRunnersGroups)
{
    prepareCache();
    const QString planted = stagedApp() + QStringLiteral("/Contents/Resources/planted");
    ASSERT_TRUE(QDir().mkpath(planted));
    QFile file(planted + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("readable through the group\n");
    file.close();
    key.sign(stagedApp());
    chownToNobody(cache());
    for (const QString& entry : { planted, file.fileName() })
        ASSERT_EQ(chown(QFile::encodeName(entry).constData(), 0, gid_t(runnersGroup.toUInt())), 0);
    ASSERT_EQ(chmod(QFile::encodeName(planted).constData(), 0750), 0);

    EXPECT_EQ(toolStatus(QStringLiteral("/usr/bin/setpriv"),
                  { QStringLiteral("--groups=") + runnersGroup, QStringLiteral("--"), QStringLiteral("/bin/bash"),
                      installScript(), stagedApp(), target(), QStringLiteral("2.0"), QStringLiteral("0") }),
        1);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("1.0"));
    expectRootsWholeBundleAtTarget();
}

struct HeldLocks {
    const char* name;
    std::function<QStringList(const InstallScriptAttack&)> paths;
    int exitCode;
};

class InstallScriptAttackLocks : public InstallScriptAttack, public testing::WithParamInterface<HeldLocks> { };

// Nobody holds locks on what the run works on: flock on the destination folder and on the target,
// which the run never waits for, and on a file of the staged bundle also a lease, which would hold
// up a blocking open of it: the reader refuses at once instead. Either way the run ends well
// within its lock's bound.
TEST_P(InstallScriptAttackLocks, AnotherUsersLocksHoldNoRunUp)
{
    prepareCache();
    QProcess holder;
    startAttacker(holder,
        asNobody("hold-locks", QStringList { nobodys(QStringLiteral("ready")) } + GetParam().paths(*this)),
        nobodys(QStringLiteral("ready")));
    QProcess script;
    script.start(QStringLiteral("/bin/bash"),
        { installScript(), stagedApp(), target(), QStringLiteral("2.0"), QStringLiteral("0") });
    const bool ended = script.waitForFinished(20000);
    holder.kill();
    holder.waitForFinished();
    ASSERT_TRUE(ended);
    EXPECT_EQ(script.exitCode(), GetParam().exitCode) << script.readAllStandardError().toStdString();
    EXPECT_EQ(wholeVersionAtTarget(), GetParam().exitCode == 0 ? QStringLiteral("2.0") : QStringLiteral("1.0"));
    expectRootsWholeBundleAtTarget();
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallScriptAttackLocks,
    testing::Values(HeldLocks { "OnTheDestinationAndTheTarget",
                        [](const InstallScriptAttack& test) {
                            return QStringList { test.destination(), test.target() };
                        },
                        0 },
        HeldLocks { "LeaseOnAFileOfTheStagedBundle",
            [](const InstallScriptAttack& test) {
                return QStringList { test.stagedApp() + QStringLiteral("/Contents/Info.plist") };
            },
            1 }),
    [](const testing::TestParamInfo<HeldLocks>& info) { return std::string(info.param.name); });

} // namespace
