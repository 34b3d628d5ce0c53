/*
 * Runs the install script on signed test bundles and judges it by its exit code, by the version at
 * the target and by the exact list of names in the destination folder. The plain cases go through
 * the fixture's install or run and get the exit code back. The lock and signal cases start bash
 * themselves, because they must act while the script is still running. Two parameterised suites
 * cover where the bundle is staged and which inputs are refused. A refusal is tried over an
 * installed version 1.0, so that a damaged or replaced target would show.
 */
#include "tests/install/InstallScriptFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

using InstallScript = InstallScriptFixture;
// A reference, not a copy: binding it at start-up reads nothing of the string, so the order in
// which static objects are initialised does not matter.
const QString& appName = InstallScriptFixture::appName;
// The exit code for arguments refused as such; a bundle that is refused ends the script with 1.
constexpr int usageError = 64;

TEST_F(InstallScript, InstallsIntoADestinationThatDoesNotExistYet)
{
    ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("1.0"));
    // The listing includes hidden names (the lock test below sees the lock file in it), so this
    // equality also proves that no lock or temporary copy stays behind.
    EXPECT_EQ(destinationEntries(), QStringList { appName });
    EXPECT_FALSE(QFileInfo(destination()).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

TEST_F(InstallScript, ReplacesAnOlderVersionAndRemovesIt)
{
    ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
    ASSERT_EQ(install(staged(QStringLiteral("2.0")), QStringLiteral("2.0")), 0);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("2.0"));
    EXPECT_EQ(destinationEntries(), QStringList { appName });
}

// Whether the process `id` waits in flock(2) (its /proc/ID/syscall starts with that call's number).
bool waitsInFlock(qint64 id)
{
    QFile call(QStringLiteral("/proc/%1/syscall").arg(id));
    // A process that is not blocked shows a word there instead of a number, and one that has ended
    // has no such file. Both give false, so a poll can simply ask again.
    return call.open(QIODevice::ReadOnly) && call.readLine().split(' ').value(0) == QByteArray::number(SYS_flock);
}

// Runs that overlap (one as root through the authorization, one as the user) take turns: while
// another run holds the destination's lock, a run waits for it, and installs once it is free.
TEST_F(InstallScript, WaitsForTheDestinationsLockAndThenInstalls)
{
    // O_CREAT makes the lock file but not its folder, so the folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(destination()));
    // O_CLOEXEC matters here: a flock belongs to the open file, and a descriptor inherited by the
    // script would keep it held after close(lock) below. The script would then wait for a lock
    // that it holds open itself.
    const int lock = open(QFile::encodeName(destination() + QStringLiteral("/.VelloaMIRVA.app.lock")).constData(),
        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    QProcess script;
    script.start(QStringLiteral("/bin/bash"),
        { installScript(), staged(QStringLiteral("2.0")), target(), QStringLiteral("2.0"), QStringLiteral("0") });
    ASSERT_TRUE(script.waitForStarted());
    // Seeing the script inside flock is what gives the next two checks their meaning. Without it
    // the target could be absent just because the script had not got that far.
    EXPECT_TRUE(processEventsUntil([&script] { return waitsInFlock(script.processId()); }));
    EXPECT_EQ(script.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(target()));

    // Closing the only descriptor of the open file releases the lock.
    close(lock);
    ASSERT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("2.0"));
    EXPECT_EQ(destinationEntries(), QStringList { appName });
}

// A lock held past the bound: the run gives up with a failure and changes nothing.
TEST_F(InstallScript, GivesUpOnALockHeldPastTheBound)
{
    ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
    const int lock = open(QFile::encodeName(destination() + QStringLiteral("/.VelloaMIRVA.app.lock")).constData(),
        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    QProcess script;
    startWithHooks(script, staged(QStringLiteral("2.0")), QStringLiteral("2.0"),
        { QStringLiteral("MIRVA_TEST_LOCK_WAIT_SECONDS=1") });
    // EXPECT rather than ASSERT, so that the lock is closed even if the script overruns. The 20
    // seconds leave ample room for the wait of 1 second set above.
    EXPECT_TRUE(script.waitForFinished(20000));
    close(lock);
    EXPECT_EQ(script.exitCode(), 1);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("1.0"));
    // The lock file stays this time: the run never got the lock, and the file belongs to whoever
    // holds it.
    EXPECT_EQ(destinationEntries(), (QStringList { QStringLiteral(".VelloaMIRVA.app.lock"), appName }));
}

// A run that ends while the copy's signature is checked in the background (a signal ends it
// here) ends that check too, and leaves nothing beside the target.
TEST_F(InstallScript, EndsTheBackgroundCheckWhenItEnds)
{
    QProcess script;
    script.start(QStringLiteral("/bin/bash"),
        { endlessCheckInstallScript(), staged(QStringLiteral("2.0")), target(), QStringLiteral("2.0"),
            QStringLiteral("0") });
    ASSERT_TRUE(script.waitForStarted());
    qint64 check = 0;
    // Zero means that there is no such child yet. The id is kept in `check` because the child can
    // no longer be found through the script once the script has ended.
    ASSERT_TRUE(processEventsUntil([&] { return (check = childOf(script.processId(), 'S', "sleep")) != 0; }));

    script.terminate();
    ASSERT_TRUE(script.waitForFinished(10000));
    // Exit code 1 after SIGTERM shows that the script handled the signal and ended by itself.
    EXPECT_EQ(script.exitCode(), 1);
    // The /proc entry of a killed process lasts until its parent has reaped it, so its end is
    // polled for rather than expected at once.
    const bool checkEnded
        = processEventsUntil([check] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(check)); }, 5000);
    EXPECT_TRUE(checkEnded);
    if (!checkEnded)
        ::kill(pid_t(check), SIGKILL); // nothing of the test keeps running
    EXPECT_EQ(destinationEntries(), QStringList {});
}

// Device and inode together name one file, since inode numbers repeat across file systems. A
// rename within a file system keeps both; a copy gets an inode of its own.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

FileIdentity identityOf(const QString& path)
{
    // Zeroed first, so that a failed lstat returns a defined value beside the reported failure.
    // lstat identifies a link itself, not what it points to.
    struct stat status { };
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return { status.st_dev, status.st_ino };
}

// A user's run moves the staged bundle into place when the staging folder shares the destination's
// file system, and copies it from another one. Either way the installed bundle is the whole release, and
// what the archive left writable by others or by its group is no longer.
struct StagingPlace {
    const char* name;
    bool otherFileSystem;
};

// googletest finds this overload by the argument's type and prints the name in place of the
// struct's raw bytes.
void PrintTo(const StagingPlace& place, std::ostream* stream) { *stream << place.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class InstallScriptStaging : public InstallScript, public testing::WithParamInterface<StagingPlace> { };

TEST_P(InstallScriptStaging, TakesTheBundleWholeAndWritableByItsOwnerAlone)
{
    // Filled only for the other file system; it has to outlive the install, and its destructor
    // removes the folder.
    std::optional<QTemporaryDir> elsewhere;
    if (GetParam().otherFileSystem)
        elsewhere.emplace(QStringLiteral("/dev/shm/mirva-staging-XXXXXX"));
    const QString folder = elsewhere ? elsewhere->path() : path(QStringLiteral("stage"));
    const QString stagedApp = BundleBuilder(QStringLiteral("Staged.app"))
                                  .shortVersion(QStringLiteral("2.0"))
                                  .file(QStringLiteral("Contents/Resources/notes.txt"), "notes\n")
                                  .build(folder);
    key.sign(stagedApp);
    ASSERT_TRUE(QFile::setPermissions(stagedApp + QStringLiteral("/Contents/Resources/notes.txt"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther));
    ASSERT_EQ(chmod(QFile::encodeName(stagedApp + QStringLiteral("/Contents/Resources")).constData(), 0777), 0);
    // Writable by their group only.
    ASSERT_EQ(chmod(QFile::encodeName(stagedApp + QStringLiteral("/Contents/MacOS")).constData(), 0775), 0);
    // Mode 0664 and the 0775 above set the group's write bit without the others', so a script that
    // cleared only the others' bit would fail here.
    ASSERT_EQ(chmod(QFile::encodeName(stagedApp + QStringLiteral("/Contents/Info.plist")).constData(), 0664), 0);
    // Taken before the install, because a moved bundle is no longer at this path afterwards.
    const FileIdentity staged = identityOf(stagedApp);
    // Guards the premise of the case: if the temporary folder itself lay on /dev/shm,
    // OtherFileSystem would otherwise test a move under the wrong name.
    ASSERT_EQ(staged.device != identityOf(root.path()).device, GetParam().otherFileSystem);

    ASSERT_EQ(install(stagedApp, QStringLiteral("2.0")), 0);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("2.0"));
    // Root always copies: a moved file could still be open for writing elsewhere.
    const bool moved = !GetParam().otherFileSystem && geteuid() != 0;
    // A move takes the staged bundle away, a copy leaves it. For example, SameFileSystem run by
    // root expects a copy, so the bundle is still there.
    EXPECT_EQ(QFileInfo::exists(stagedApp), !moved);
    EXPECT_EQ(identityOf(target()).inode == staged.inode, moved);
    EXPECT_EQ(entriesWhere(target(), writableByOthers), QStringList {});
    EXPECT_EQ(destinationEntries(), QStringList { appName });
}

INSTANTIATE_TEST_SUITE_P(Places, InstallScriptStaging,
    testing::Values(StagingPlace { "SameFileSystem", false }, StagingPlace { "OtherFileSystem", true }),
    [](const testing::TestParamInfo<StagingPlace>& info) { return std::string(info.param.name); });

// One way to make the script refuse. The function may change the staged bundle or build another,
// and receives the fixture for its paths and key.
struct Refusal {
    const char* name;
    // Prepares the case from a valid staged bundle of version 2.0 and returns the arguments.
    std::function<QStringList(InstallScript&, const QString& stagedApp)> arguments;
    int exitCode;
};

class InstallScriptRefusal : public InstallScript, public testing::WithParamInterface<Refusal> { };

TEST_P(InstallScriptRefusal, LeavesTheInstalledVersionAsItWas)
{
    ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
    const QStringList arguments = GetParam().arguments(*this, staged(QStringLiteral("2.0")));
    // The arguments are built after 1.0 is in place, so whatever the case spoils can affect only
    // the second run.
    EXPECT_EQ(run(arguments), GetParam().exitCode);
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("1.0"));
    EXPECT_EQ(destinationEntries(), QStringList { appName });
}

// The four arguments of a correct run. Cases that spoil the bundle use them unchanged, so that
// only the bundle can be the cause of the refusal.
QStringList validArguments(const InstallScript& test, const QString& stagedApp)
{
    return { stagedApp, test.target(), QStringLiteral("2.0"), QStringLiteral("0") };
}

// Appends, so the old content stays in front, and the file is closed on return, before the script
// reads it. It returns void because ASSERT_TRUE needs that; a failure leaves only this helper.
void writeInto(const QString& file, const QByteArray& content)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append));
    out.write(content);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallScriptRefusal,
    testing::Values(Refusal { "AlteredAfterTheChecks",
                        [](InstallScript& test, const QString& stagedApp) {
                            // The bundle was signed before this line is added, so its content no
                            // longer matches the signature.
                            writeInto(stagedApp + QStringLiteral("/Contents/MacOS/VelloaMIRVA"), "echo altered\n");
                            return validArguments(test, stagedApp);
                        },
                        1 },
        Refusal { "ReplacedByABundleOfAnUntrustedSigner",
            [](InstallScript& test, const QString& stagedApp) {
                // The bundle stays intact and its signature matches; only the key is not the
                // expected one.
                const SigningKeyPair stranger(test.root.path(), QStringLiteral("stranger"));
                stranger.sign(stagedApp);
                return validArguments(test, stagedApp);
            },
            1 },
        Refusal { "AnotherVersion",
            [](InstallScript& test, const QString& stagedApp) {
                // The bundle says 2.0: versions must agree as text, and 2.0.0 does not count as
                // equal.
                return QStringList { stagedApp, test.target(), QStringLiteral("2.0.0"), QStringLiteral("0") };
            },
            1 },
        Refusal { "AnotherIdentifier",
            [](InstallScript& test, const QString&) {
                // Signed with the right key and of the right version, so the identifier is what
                // remains to be refused.
                const QString other = BundleBuilder()
                                          .identifier(QStringLiteral("com.velloa.miragent"))
                                          .shortVersion(QStringLiteral("2.0"))
                                          .build(test.path(QStringLiteral("other")));
                test.key.sign(other);
                return validArguments(test, other);
            },
            1 },
        Refusal { "SymlinkedStagedBundle",
            [](InstallScript& test, const QString& stagedApp) {
                // The link leads to a valid bundle and is refused for being a link.
                const QString link = test.path(QStringLiteral("link.app"));
                QFile::link(stagedApp, link);
                return validArguments(test, link);
            },
            1 },
        Refusal { "TargetNotNamedVelloaMIRVA",
            [](InstallScript& test, const QString& stagedApp) {
                return QStringList { stagedApp, test.destination() + QStringLiteral("/Other.app"),
                    QStringLiteral("2.0"), QStringLiteral("0") };
            },
            usageError },
        Refusal { "TargetWithDotDot",
            [](InstallScript& test, const QString& stagedApp) {
                // The last component is the right name, so the refusal falls on the dot-dot in the
                // middle.
                return QStringList { stagedApp, test.destination() + QStringLiteral("/../mirva/") + appName,
                    QStringLiteral("2.0"), QStringLiteral("0") };
            },
            usageError },
        Refusal { "FourthArgumentNotZero",
            [](InstallScript& test, const QString& stagedApp) {
                return QStringList { stagedApp, test.target(), QStringLiteral("2.0"), QStringLiteral("1") };
            },
            usageError }),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

} // namespace
