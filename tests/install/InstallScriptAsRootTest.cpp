#include "install/BundleVersion.h"
#include "tests/install/InstallScriptFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeAuthorization.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SmallFileSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr uid_t nobody = 65534;
const QString& appName = InstallScriptFixture::appName;

// The script run as root, with folders on the destination's path that the unprivileged user
// nobody owns or may write, and links on that path.
class InstallScriptAsRoot : public InstallScriptFixture {
public:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run the script as root and hand folders to another user";
        ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        ASSERT_EQ(install(staged(QStringLiteral("1.0")), QStringLiteral("1.0")), 0);
    }

    void handTo(const QString& relative, uid_t owner) const
    {
        ASSERT_EQ(chown(QFile::encodeName(path(relative)).constData(), owner, owner), 0);
    }

    void setMode(const QString& relative, mode_t mode) const
    {
        ASSERT_EQ(chmod(QFile::encodeName(path(relative)).constData(), mode), 0);
    }

protected:
    // A bundle of 2.0 whose executable was changed after it was signed: the user's own files.
    QString unsigned2() { return unsignedAfterSigning(staged(QStringLiteral("2.0"))); }

    static QString unsignedAfterSigning(const QString& bundle)
    {
        QFile executable(bundle + QStringLiteral("/Contents/MacOS/VelloaMIRVA"));
        if (executable.open(QIODevice::Append))
            executable.write("echo planted\n");
        return bundle;
    }

    // Every entry under the test's folder with its owner and mode, links not followed.
    QStringList tree() const
    {
        QStringList entries;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat status { };
            if (lstat(QFile::encodeName(entry).constData(), &status) == 0)
                entries.append(QStringLiteral("%1 %2 %3")
                                   .arg(QDir(root.path()).relativeFilePath(entry))
                                   .arg(status.st_uid)
                                   .arg(status.st_mode, 0, 8));
        }
        entries.sort();
        return entries;
    }
};

// The user owns the destination folder; root's bundle lies in it. A loop as the user renames each
// new folder that appears in the destination aside (within the folder: a folder of root's cannot
// move elsewhere) and puts a link to a folder that only root may enter in its place, while root
// installs an unsigned bundle a few dozen times.
TEST_F(InstallScriptAsRoot, UsersLinkSwapsNeverRedirectRoot)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("root-only"))));
    setMode(QStringLiteral("root-only"), 0700);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("swapper"))));
    handTo(QStringLiteral("swapper"), nobody);
    handTo(QStringLiteral("Applications/mirva"), nobody);
    // In Perl, without a process per swap, to win the race as often as a determined user would.
    const QString swapper = QStringLiteral(R"pl(my ($destination, $ready, $target) = @ARGV; my $moved = 0;
open(my $file, '>', $ready) or die; close($file);
chdir($destination) or die;
while (1) {
  opendir(my $folder, '.') or die;
  for my $entry (readdir($folder)) {
    next if $entry =~ /^(\.|\.\.|VelloaMIRVA\.app|moved\.\d+)$/ || -l $entry || !-d _;
    rename($entry, 'moved.' . ++$moved) and symlink($target, $entry);
  }
  closedir($folder);
})pl");
    QStringList command = FakeAuthorization::asUnprivilegedUser(QStringLiteral("/usr/bin/perl"),
        { QStringLiteral("-e"), swapper, destination(), path(QStringLiteral("swapper/ready")),
            path(QStringLiteral("root-only")) });
    QProcess loop;
    loop.start(command.takeFirst(), command);
    ASSERT_TRUE(processEventsUntil([this] { return QFileInfo::exists(path(QStringLiteral("swapper/ready"))); }));

    const QString stagedApp = unsigned2();
    constexpr int runs = 40;
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(install(stagedApp, QStringLiteral("2.0")), 1);
    }
    loop.kill();
    loop.waitForFinished();

    EXPECT_EQ(QDir(path(QStringLiteral("root-only"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    EXPECT_EQ(destinationEntries(), QStringList { appName });
    EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("1.0"));
    EXPECT_EQ(QFileInfo(target()).ownerId(), 0u);
}

struct RootCase {
    const char* name;
    // Prepares the folders around version 1.0 installed at the fixture's target and returns the
    // destination to install 2.0 into.
    std::function<QString(InstallScriptAsRoot&)> prepare;
    int exitCode;
};

class InstallScriptAsRootPaths : public InstallScriptAsRoot, public testing::WithParamInterface<RootCase> { };

// Refused: everything under the test's folder is as it was, the old version included. Installed:
// the new version is at the target.
TEST_P(InstallScriptAsRootPaths, RefusesWhereOthersCanChangeThePath)
{
    const QString stagedApp = staged(QStringLiteral("2.0"));
    const QString destinationFolder = GetParam().prepare(*this);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList before = tree();
    const QString newTarget = destinationFolder + QLatin1Char('/') + appName;
    EXPECT_EQ(run({ stagedApp, newTarget, QStringLiteral("2.0"), QStringLiteral("0") }), GetParam().exitCode);
    if (GetParam().exitCode == 0) {
        EXPECT_EQ(bundleShortVersion(newTarget), QStringLiteral("2.0"));
    } else {
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("1.0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallScriptAsRootPaths,
    testing::Values(
        RootCase { "RootsFoldersBelowTheStickyTmp", [](InstallScriptAsRoot& test) { return test.destination(); }, 0 },
        RootCase { "RootsFolderBelowAStickyFolder",
            [](InstallScriptAsRoot& test) {
                test.setMode(QStringLiteral("Applications"), 01777);
                return test.destination();
            },
            0 },
        RootCase { "MissingFoldersBelowRootsFolder",
            [](InstallScriptAsRoot& test) { return test.path(QStringLiteral("Applications/new/mirva")); }, 0 },
        RootCase { "DestinationOwnedByAUser",
            [](InstallScriptAsRoot& test) {
                test.handTo(QStringLiteral("Applications/mirva"), nobody);
                return test.destination();
            },
            1 },
        RootCase { "FolderAboveOwnedByAUser",
            [](InstallScriptAsRoot& test) {
                test.handTo(QStringLiteral("Applications"), nobody);
                return test.destination();
            },
            1 },
        RootCase { "FolderAboveWritableByItsGroup",
            [](InstallScriptAsRoot& test) {
                test.setMode(QStringLiteral("Applications"), 0775);
                return test.destination();
            },
            1 },
        RootCase { "StickyDestination",
            [](InstallScriptAsRoot& test) {
                test.setMode(QStringLiteral("Applications/mirva"), 01777);
                return test.destination();
            },
            1 },
        RootCase { "MissingFoldersInAUsersFolder",
            [](InstallScriptAsRoot& test) {
                test.handTo(QStringLiteral("Applications"), nobody);
                return test.path(QStringLiteral("Applications/new/mirva"));
            },
            1 },
        RootCase { "MissingFolderInAStickyFolder",
            [](InstallScriptAsRoot& test) {
                test.setMode(QStringLiteral("Applications"), 01777);
                return test.path(QStringLiteral("Applications/new"));
            },
            1 },
        RootCase { "RootsLinkAboveTheDestination",
            [](InstallScriptAsRoot& test) {
                QFile::link(test.path(QStringLiteral("Applications")), test.path(QStringLiteral("via")));
                return test.path(QStringLiteral("via/mirva"));
            },
            1 },
        RootCase { "DestinationIsRootsLink",
            [](InstallScriptAsRoot& test) {
                QFile::link(test.destination(), test.path(QStringLiteral("Applications/linked")));
                return test.path(QStringLiteral("Applications/linked"));
            },
            1 }),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

struct UsersBundleCase {
    const char* name;
    // Changes the signed bundle of 2.0 that the user nobody owns, before root installs it.
    std::function<void(InstallScriptAsRoot&, const QString& bundle)> change;
    int exitCode;
};

class InstallScriptAsRootFromAUsersBundle : public InstallScriptAsRoot,
                                            public testing::WithParamInterface<UsersBundleCase> { };

// Root reads a bundle that a user owns with that user's rights only, so that a folder the user
// swaps for a link while root copies reaches nothing the user could not read: a folder of the
// bundle that only root may read stops the installation. What is installed is root's, and no
// write bit for others survives from the user's files.
TEST_P(InstallScriptAsRootFromAUsersBundle, ReadsItWithTheUsersRightsOnly)
{
    const QString stagedApp = staged(QStringLiteral("2.0"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"),
                  { QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), QFileInfo(stagedApp).path() }),
        0);
    GetParam().change(*this, stagedApp);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList before = tree();
    EXPECT_EQ(install(stagedApp, QStringLiteral("2.0")), GetParam().exitCode);
    if (GetParam().exitCode == 0) {
        EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("2.0"));
        EXPECT_EQ(entriesWhere(target(),
                      [](const struct stat& status) { return status.st_uid != 0 || writableByOthers(status); }),
            QStringList());
    } else {
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(wholeVersionAtTarget(), QStringLiteral("1.0"));
    }
    EXPECT_EQ(destinationEntries(), QStringList { appName });
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallScriptAsRootFromAUsersBundle,
    testing::Values(UsersBundleCase { "WithFilesAndFoldersAnyoneOrTheirGroupMayWrite",
                        [](InstallScriptAsRoot& test, const QString& bundle) {
                            const QString relative = QDir(test.root.path()).relativeFilePath(bundle);
                            test.setMode(relative + QStringLiteral("/Contents"), 0777);
                            test.setMode(relative + QStringLiteral("/Contents/Info.plist"), 0666);
                            test.setMode(relative + QStringLiteral("/Contents/MacOS"), 0775);
                            test.setMode(relative + QStringLiteral("/Contents/MacOS/VelloaMIRVA"), 0775);
                        },
                        0 },
        UsersBundleCase { "WithAFolderOnlyRootMayRead",
            [](InstallScriptAsRoot& test, const QString& bundle) {
                const QString relative
                    = QDir(test.root.path()).relativeFilePath(bundle) + QStringLiteral("/Contents/MacOS");
                test.handTo(relative, 0);
                test.setMode(relative, 0700);
            },
            1 },
        UsersBundleCase { "WithAFileOfRootsThatAnyoneMayRead",
            [](InstallScriptAsRoot& test, const QString& bundle) {
                test.handTo(
                    QDir(test.root.path()).relativeFilePath(bundle) + QStringLiteral("/Contents/Info.plist"), 0);
            },
            1 },
        UsersBundleCase { "OfRootInAFolderAUserOwns",
            [](InstallScriptAsRoot&, const QString& bundle) {
                ASSERT_EQ(QProcess::execute(
                              QStringLiteral("chown"), { QStringLiteral("-R"), QStringLiteral("root:root"), bundle }),
                    0);
            },
            1 }),
    [](const testing::TestParamInfo<UsersBundleCase>& info) { return std::string(info.param.name); });

// Run by the user nobody into a destination of nobody's, the script takes nobody's own bundle by
// a rename: entries that the archive left writable by their group or by others are no longer.
TEST_F(InstallScriptAsRoot, RunByTheUserKeepsOnlyTheOwnersWriteBits)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("nobodys"))));
    const QString stagedApp = BundleBuilder(QStringLiteral("Staged.app"))
                                  .shortVersion(QStringLiteral("2.0"))
                                  .build(path(QStringLiteral("nobodys/stage")));
    key.sign(stagedApp);
    const QString relative = QStringLiteral("nobodys/stage/Staged.app/Contents");
    setMode(relative, 0777);
    setMode(relative + QStringLiteral("/Info.plist"), 0666);
    setMode(relative + QStringLiteral("/MacOS"), 0775);
    setMode(relative + QStringLiteral("/MacOS/VelloaMIRVA"), 0775);
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"),
                  { QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), path(QStringLiteral("nobodys")) }),
        0);
    const QString usersTarget = path(QStringLiteral("nobodys/Applications/mirva/")) + appName;

    QStringList command = FakeAuthorization::asUnprivilegedUser(QStringLiteral("/bin/bash"),
        { installScript(), stagedApp, usersTarget, QStringLiteral("2.0"), QStringLiteral("0") });
    EXPECT_EQ(QProcess::execute(command.takeFirst(), command), 0);
    EXPECT_EQ(bundleShortVersion(usersTarget), QStringLiteral("2.0"));
    EXPECT_FALSE(QFileInfo::exists(stagedApp));
    EXPECT_EQ(entriesWhere(usersTarget,
                  [](const struct stat& status) { return status.st_uid != nobody || writableByOthers(status); }),
        QStringList());
}

// A user's bundle may take more room than there is beside the destination (a sparse file costs
// its owner nothing): root writes of it no more than unpacking would leave room for, and refuses
// it before it fills the file system. The destination lies on a file system of 96 MiB, of which
// unpacking leaves 64 MiB free.
TEST_F(InstallScriptAsRoot, UsersBundleBeyondTheRoomIsRefusedBeforeItFillsTheFileSystem)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("small"))));
    const SmallFileSystem fileSystem(path(QStringLiteral("small")), "96m");
    if (!fileSystem.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    setMode(QStringLiteral("small"), 0755);
    const QString stagedApp = staged(QStringLiteral("2.0"));
    QFile sparse(stagedApp + QStringLiteral("/Contents/Resources/sparse"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(qint64(1) << 30));
    sparse.close();
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"),
                  { QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), QFileInfo(stagedApp).path() }),
        0);

    QProcess script;
    script.start(QStringLiteral("/bin/bash"),
        { installScript(), stagedApp, path(QStringLiteral("small/mirva/")) + appName, QStringLiteral("2.0"),
            QStringLiteral("0") });
    ASSERT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitCode(), 1);
    const QString errors = QString::fromUtf8(script.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("bytes of room here"))) << errors.toStdString();
    EXPECT_EQ(
        QDir(path(QStringLiteral("small/mirva"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {});
}

} // namespace
