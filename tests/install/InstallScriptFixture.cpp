/*
 * Prepares signed bundles, runs the installation script on them and inspects what a run leaves
 * behind. A test gets a bundle from staged(), passes its path to install() for a run that is over
 * when the exit status returns, or to startWithHooks() for one that goes on while the test
 * watches. Such a run is followed through /proc, where stoppedAtHook() and childOf() read process
 * states. The results are then read from the disk: the signature and version at the target, and
 * the owners and modes of the entries.
 */
#include "tests/install/InstallScriptFixture.h"

#include "base/Settings.h"
#include "platform/Bundle.h"
#include "platform/Resources.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

const QString InstallScriptFixture::appName = QStringLiteral("VelloaMIRVA.app");

QString InstallScriptFixture::installScript()
{
    return resourcePath(QStringLiteral("install-macos-application"), QStringLiteral("sh"));
}

QString InstallScriptFixture::testHooksInstallScript() { return QStringLiteral(MIRVA_TEST_HOOKS_INSTALL_SCRIPT); }

QString InstallScriptFixture::endlessCheckInstallScript() { return QStringLiteral(MIRVA_ENDLESS_CHECK_INSTALL_SCRIPT); }

QString InstallScriptFixture::path(const QString& name) const { return root.filePath(name); }

QString InstallScriptFixture::destination() const { return path(QStringLiteral("Applications/mirva")); }

QString InstallScriptFixture::target() const { return destination() + QLatin1Char('/') + appName; }

QString InstallScriptFixture::staged(const QString& version)
{
    // The counter goes up before use, so the first two calls build in stage-1 and stage-2 and
    // bundles of the same version never share a folder.
    const QString folder = path(QStringLiteral("stage-") + QString::number(++stagedCount));
    const QString bundle = BundleBuilder(QStringLiteral("Staged.app")).shortVersion(version).build(folder);
    key.sign(bundle);
    return bundle;
}

int InstallScriptFixture::run(const QStringList& arguments, const QString& script) const
{
    return toolStatus(QStringLiteral("/bin/bash"), QStringList { script } + arguments);
}

int InstallScriptFixture::install(const QString& stagedApp, const QString& version, const QString& script) const
{
    return run({ stagedApp, target(), version, QStringLiteral("0") }, script);
}

void InstallScriptFixture::startWithHooks(
    QProcess& process, const QString& stagedApp, const QString& version, const QStringList& hooks) const
{
    process.setEnvironment(QProcess::systemEnvironment() + hooks);
    process.start(
        QStringLiteral("/bin/bash"), { testHooksInstallScript(), stagedApp, target(), version, QStringLiteral("0") });
    EXPECT_TRUE(process.waitForStarted());
}

namespace {

// What /proc/ID/stat says of the process `id`: "pid (comm) state ppid ...", where comm may hold
// spaces and parentheses.
struct ProcessStat {
    QByteArray command;
    char state = 0; // 0 when the process is gone
    qint64 parent = 0;
};

ProcessStat processStat(const QString& id)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.read(512);
    const qsizetype open = line.indexOf('(');
    // The last parenthesis ends the command, since the command may hold some itself: "7 (a) b) T
    // 3" gives the command "a) b", the state T and the parent 3.
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> after = line.mid(close + 2).split(' ');
    if (open <= 0 || close <= open || after.size() < 2 || after[0].isEmpty())
        return {};
    return { line.mid(open + 1, close - open - 1), after[0][0], after[1].toLongLong() };
}

} // namespace

bool InstallScriptFixture::stoppedAtHook(QProcess& process)
{
    // Taken before the wait, because QProcess reports the id 0 once the process has ended.
    const qint64 id = process.processId();
    bool stopped = false;
    // A process stopped by a signal has the state T. The end is taken from QProcess, which needs
    // its events processed to notice it; a wait that gives up fails the test and returns false.
    EXPECT_TRUE(processEventsUntil([&] {
        stopped = processStat(QString::number(id)).state == 'T';
        return stopped || process.state() == QProcess::NotRunning;
    }));
    return stopped;
}

qint64 InstallScriptFixture::childOf(qint64 parent, char state, const QByteArray& name)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A folder without a stat file, or a process that ended since the listing, gives state 0,
        // which matches no state letter.
        const ProcessStat stat = processStat(entry);
        if (stat.parent == parent && stat.state == state && (name.isEmpty() || stat.command == name))
            return entry.toLongLong();
    }
    return 0;
}

std::optional<QString> InstallScriptFixture::wholeVersionAtTarget() const
{
    const std::optional<Bundle> bundle = Bundle::open(target());
    const QStringList verify { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"),
        target() };
    // codesign runs only if the bundle opens; a failure of either gives no version, so a damaged
    // bundle never passes for an installed one.
    if (!bundle || toolStatus(builtSettings().codesignPath, verify) != 0)
        return std::nullopt;
    return bundle->infoString("CFBundleShortVersionString");
}

QStringList InstallScriptFixture::destinationEntries() const
{
    // System adds broken links, FIFOs and sockets, which would otherwise be left out, so such
    // leftovers show up too.
    return QDir(destination()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList InstallScriptFixture::entriesWhere(
    const QString& folder, const std::function<bool(const struct stat&)>& matches)
{
    QStringList found;
    const auto check = [&](const QString& entry) {
        struct stat status { };
        // An entry whose status cannot be read counts as found, so an empty result means that each
        // listed entry was examined.
        if (lstat(QFile::encodeName(entry).constData(), &status) != 0 || matches(status))
            found.append(entry);
    };
    // The iterator yields what is below the folder but not the folder itself.
    check(folder);
    for (QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
             QDirIterator::Subdirectories);
         entries.hasNext();)
        check(entries.next());
    return found;
}

bool InstallScriptFixture::writableByOthers(const struct stat& status)
{
    // The mask covers the write bits of group and others: 0755 gives 0, while 0775 leaves 0020 and
    // counts as writable. Linux reports links as 0777, so without the first test each link would
    // count.
    return !S_ISLNK(status.st_mode) && (status.st_mode & 0022);
}
