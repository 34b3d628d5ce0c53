/*
 * Stages small application archives made on the spot and checks which are accepted, what error
 * text the others give and which folders remain in the cache. A test describes an archive's
 * content with callbacks, `archive` signs and zips it, and `stage` turns the result or the
 * exception into one string to compare. The last accepted application stays in the shared `staged`
 * member, and its folder lives as long as that value does. Tests therefore reset `staged` before
 * they expect the cache to hold no folders. Other tests cover leftovers of earlier runs, tool
 * failures, archives that reach outside their folder, and cancellation from another thread.
 */
#include "install/AppStaging.h"

#include "base/ErrorDescription.h"
#include "base/Runner.h"
#include "release/DesktopRelease.h"
#include "tests/support/BundleBuilder.h"
#include "tests/support/FakeTool.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace {

// Bundles built and signed at run time, zipped, and staged from a cache folder of their own.
class AppStagingTest : public testing::Test {
protected:
    // Builds the archive's top level in a fresh folder with `fill`, signs every bundle found there
    // with the trusted key (then lets `tamper` change it) and zips it.
    QString archive(
        const std::function<void(const QString&)>& fill,
        const std::function<void(const QString&)>& tamper = [](const QString&) {})
    {
        // The counter goes up once per archive and names both the content folder and the zip, so
        // the first call uses content-1 and archive-1.zip, and several archives in one test never
        // mix.
        const QString content = work.filePath(QStringLiteral("content-%1").arg(++archives));
        QDir().mkpath(content);
        fill(content);
        // QDir matches name filters without regard to case unless told otherwise, so a bundle
        // ending in .APP is signed as well. Only the top level is searched: a bundle one folder
        // down stays unsigned.
        for (const QString& app : QDir(content).entryList({ QStringLiteral("*.app") }, QDir::Dirs))
            key.sign(content + QLatin1Char('/') + app);
        // Has to come after the signing, so that the change contradicts the signature instead of
        // being covered by it.
        tamper(content);
        const QString zip = cache + QStringLiteral("/archive-%1.zip").arg(archives);
        zipFolder(content, zip);
        return zip;
    }

    // The outcome of staging `zip` for a release of `version`: "staged NAME" or the error's text.
    QString stage(const QString& zip, const QString& version = QStringLiteral("1.0"))
    {
        DesktopRelease release;
        release.versionName = version;
        try {
            // Assigned only when staging succeeds. After an exception `staged` still holds what it
            // held before, so a test that stages repeatedly resets it in between.
            staged = AppStaging(settings, runner, display).stageApp(release, zip, cache);
            return QStringLiteral("staged ") + QFileInfo(staged->app).fileName();
        } catch (...) {
            // Takes no argument and works on the exception being handled, so it has to be called
            // inside this handler. Catching everything also matters for the cancellation test,
            // where an exception leaving the worker thread would end the whole process.
            return describeCurrentError();
        }
    }

    // Lists folders only, because the zips lie in the same cache and must not count. Hidden
    // folders are included, so a staging folder cannot go unnoticed because of a leading dot.
    QStringList stagingFolders() const
    {
        return QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Declared first because the initialisers of `cache` and `key` use its path. Members are
    // destroyed in reverse order, so `staged` lets go of its folder while this one still exists.
    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    SigningKeyPair key { work.path() };
    TrustedKey trusted { key.publicKeyPath() };
    Settings settings = testSettings(QString());
    Runner runner;
    RecordingDisplay display;
    std::optional<StagedApp> staged;
    int archives = 0;

    void SetUp() override { QDir().mkpath(cache); }
};

// One text covers a wrong layout, a wrong identifier and a wrong version alike, so a failing row
// can only be told apart by the case name that is streamed into the expectation.
const QString mismatch = QStringLiteral("安装包应用标识或版本不匹配");

void touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

TEST_F(AppStagingTest, AcceptsOnlyTheOneTopLevelAppWithTheExactIdentityAndVersion)
{
    // Read from the same settings the fixture uses, so that the lower-cased identifier below
    // differs from the expected one in case alone.
    const QString agent = testSettings(QString()).agentBundleIdentifier;
    const struct {
        const char* name;
        std::function<void(const QString&)> fill;
        QString expected;
    } cases[] = {
        { "good bundle", [](const QString& top) { BundleBuilder().build(top); }, "staged VelloaMIRVA.app" },
        { "binary Info.plist",
            [](const QString& top) { BundleBuilder().infoPlist(BundleBuilder::InfoPlist::Binary).build(top); },
            "staged VelloaMIRVA.app" },
        { "any bundle name", [](const QString& top) { BundleBuilder(QStringLiteral("Agent.app")).build(top); },
            "staged Agent.app" },
        { "one folder down",
            [](const QString& top) {
                // The bundle itself is the same as in the first case; only its depth differs. It
                // is unsigned, yet the expected text is the mismatch and not a codesign failure.
                QDir().mkpath(top + QStringLiteral("/MIRVA"));
                BundleBuilder().build(top + QStringLiteral("/MIRVA"));
            },
            mismatch },
        { "two top-level apps",
            [](const QString& top) {
                // Both bundles are signed, and either would be accepted alone, since the bundle's
                // name is free. Their number is what gets this archive refused.
                BundleBuilder().build(top);
                BundleBuilder(QStringLiteral("Second.app")).build(top);
            },
            mismatch },
        { "upper-case extension",
            [](const QString& top) { BundleBuilder(QStringLiteral("VelloaMIRVA.APP")).build(top); }, mismatch },
        { "version 1.0.0 for 1.0",
            [](const QString& top) { BundleBuilder().shortVersion(QStringLiteral("1.0.0")).build(top); }, mismatch },
        { "version stored as a number", [](const QString& top) { BundleBuilder().shortVersionNumber(1.0).build(top); },
            mismatch },
        { "identifier differing in case",
            [&agent](const QString& top) { BundleBuilder().identifier(agent.toLower()).build(top); }, mismatch },
        { "no identifier", [](const QString& top) { BundleBuilder().identifier(QString()).build(top); }, mismatch },
        { "no Info.plist",
            [](const QString& top) { BundleBuilder().infoPlist(BundleBuilder::InfoPlist::None).build(top); },
            mismatch },
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(stage(archive(testCase.fill)), testCase.expected) << testCase.name;
        // Lets go of an accepted bundle's folder before the cache is listed. For a refused archive
        // this does nothing, so there the empty list shows that the failed attempt cleaned up
        // after itself.
        staged.reset();
        EXPECT_EQ(stagingFolders(), QStringList()) << testCase.name;
    }
}

TEST_F(AppStagingTest, StagesIntoAFreshUpperCaseUuidFolderAndKeepsModesAndLinks)
{
    const QString zip = archive([](const QString& top) { BundleBuilder().build(top); });
    // Must be fatal: the lines below dereference `staged`, which is empty if staging failed.
    ASSERT_EQ(stage(zip), QStringLiteral("staged VelloaMIRVA.app"));
    // Copied as text because `staged` is moved from and assigned again further down.
    const QString first = staged->stagingFolder.path();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QFileInfo(first).fileName())
                    .hasMatch())
        << first.toStdString();
    EXPECT_EQ(QFileInfo(first).path(), cache);
    EXPECT_TRUE(QFileInfo(staged->app + QStringLiteral("/Contents/MacOS/VelloaMIRVA")).isExecutable());
    EXPECT_TRUE(QFileInfo(staged->app + QStringLiteral("/Contents/Resources/VelloaMIRVA")).isSymLink());
    EXPECT_EQ(display.reports().first(), QStringLiteral("show 正在验证 Apple 安装签名 | 安装版本 1.0"));

    // Each staged application owns its folder, which goes with it.
    std::optional<StagedApp> earlier = std::move(staged);
    // The moved-from optional still holds a value, which this call overwrites. That must not
    // remove the first folder, which now belongs to `earlier`; the count of 2 below checks it.
    ASSERT_EQ(stage(zip), QStringLiteral("staged VelloaMIRVA.app"));
    const QString second = QFileInfo(staged->stagingFolder.path()).fileName();
    EXPECT_NE(staged->stagingFolder.path(), first);
    EXPECT_EQ(stagingFolders().size(), 2);
    earlier.reset();
    EXPECT_EQ(stagingFolders(), QStringList { second });
    staged.reset();
    EXPECT_EQ(stagingFolders(), QStringList());
}

// What runs quit or killed mid-attempt left: only folders named by an upper-case UUID go, also
// when they hold a read-only folder; a folder whose name only contains one is the user's, and a
// link of such a name goes nowhere near its target.
TEST_F(AppStagingTest, LeftoverStagingFoldersAreRemovedAndNothingElse)
{
    const QString leftover = cache + QStringLiteral("/0F8FAD5B-D9CB-469F-A165-70867728950E");
    const QString readOnly = leftover + QStringLiteral("/VelloaMIRVA.app/Contents/ReadOnly");
    QDir().mkpath(readOnly);
    touch(readOnly + QStringLiteral("/file"));
    // Set only after the file was created inside. Without the owner's write bit on the folder, an
    // ordinary user cannot delete its entries, so the removal has to restore that bit first.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    const QString outside = work.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside + QStringLiteral("/kept"));

    // Near misses, by index: 0 is lower case, 1 has eleven digits in its last group instead of
    // twelve, 2 has braces, 3, 5 and 6 have text around the UUID. Index 4 is a well-formed name,
    // and only being a link keeps it. The indexes are used below, so the order matters until the
    // list is sorted.
    QStringList kept { QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950"), QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"),
        QStringLiteral("release-0F8FAD5B-D9CB-469F-A165-70867728950E.json"),
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950F"),
        QStringLiteral("backup-0F8FAD5B-D9CB-469F-A165-70867728950E"),
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E-old") };
    for (const int folder : { 0, 1, 5, 6 })
        QDir().mkpath(cache + QLatin1Char('/') + kept[folder]);
    touch(cache + QLatin1Char('/') + kept[2]);
    touch(cache + QLatin1Char('/') + kept[3]);
    QFile::link(outside, cache + QLatin1Char('/') + kept[4]);

    StagingFolder::removeLeftovers(cache);
    QStringList left = QDir(cache).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    // Both lists get the same plain string order, since `entryList` sorts by rules of its own.
    kept.sort();
    EXPECT_EQ(left, kept);
    // The surviving link alone would not show that its target's content was left in place.
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/kept")).isDir());
}

TEST_F(AppStagingTest, ToolFailuresNameTheToolAndLeaveNoStagingFolder)
{
    const auto good = [](const QString& top) { BundleBuilder().build(top); };
    const QString app = QStringLiteral("/VelloaMIRVA.app");
    const struct {
        const char* name;
        std::function<void(const QString&)> tamper;
        QString expectedPrefix;
    } cases[] = {
        { "changed byte",
            [app](const QString& top) {
                QFile executable(top + app + QStringLiteral("/Contents/MacOS/VelloaMIRVA"));
                // A fatal assertion inside the lambda only leaves the lambda; `archive` would go
                // on and zip the bundle unchanged.
                ASSERT_TRUE(executable.open(QIODevice::Append));
                executable.write("#");
            },
            QStringLiteral("操作失败或被取消（codesign，退出码 ") },
        { "added file",
            [app](const QString& top) {
                // Opening for writing already creates the file. It stays empty, so its mere
                // presence must break the signature.
                QFile added(top + app + QStringLiteral("/Contents/Resources/added"));
                ASSERT_TRUE(added.open(QIODevice::WriteOnly));
            },
            QStringLiteral("操作失败或被取消（codesign，退出码 ") },
        { "link pointing outside",
            [app](const QString& top) {
                const QString link = top + app + QStringLiteral("/Contents/Resources/VelloaMIRVA");
                // The signed link has to go first, because `QFile::link` does not replace an
                // existing entry.
                QFile::remove(link);
                QFile::link(QStringLiteral("/bin/sh"), link);
            },
            QStringLiteral("操作失败或被取消（codesign，退出码 ") },
    };
    for (const auto& testCase : cases) {
        // Only the text up to the exit code is compared, so the tool is pinned down but not its
        // status.
        EXPECT_TRUE(stage(archive(good, testCase.tamper)).startsWith(testCase.expectedPrefix)) << testCase.name;
        EXPECT_EQ(stagingFolders(), QStringList()) << testCase.name;
    }

    const QString notAZip = cache + QStringLiteral("/not-a-zip.zip");
    QFile file(notAZip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip archive");
    // Flushes the buffered text to disk before ditto reads the file.
    file.close();
    EXPECT_TRUE(stage(notAZip).startsWith(QStringLiteral("操作失败或被取消（ditto，退出码 ")));
    EXPECT_EQ(stagingFolders(), QStringList());
}

TEST_F(AppStagingTest, ValidSignatureByAnUntrustedKeyIsRefusedBySpctl)
{
    SigningKeyPair stranger { work.path(), QStringLiteral("stranger") };
    const QString content = work.filePath(QStringLiteral("untrusted"));
    QDir().mkpath(content);
    // Signed by hand, as `archive` would use the fixture's key. The signature itself is intact, so
    // codesign passes and the refusal comes from spctl.
    stranger.sign(BundleBuilder().build(content));
    const QString zip = cache + QStringLiteral("/untrusted.zip");
    zipFolder(content, zip);
    EXPECT_EQ(stage(zip), QStringLiteral("操作失败或被取消（spctl，退出码 3）"));
    EXPECT_EQ(stagingFolders(), QStringList());
}

TEST_F(AppStagingTest, HostileArchiveWritesNothingOutsideItsStagingFolder)
{
    const QString zip = cache + QStringLiteral("/hostile.zip");
    // Two ways out of a staging folder CACHE/UUID: `escape/planted` would go through the link to
    // the work folder, and `../planted` would land in the cache. The two paths checked below are
    // exactly these.
    writeZip(zip,
        { { QStringLiteral("escape"), ZipEntry::Kind::Link, {}, work.path() },
            { QStringLiteral("escape/planted"), ZipEntry::Kind::File, "x" },
            { QStringLiteral("../planted"), ZipEntry::Kind::File, "x" } });
    EXPECT_TRUE(stage(zip).startsWith(QStringLiteral("操作失败或被取消（ditto，退出码 ")));
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("planted"))));
    EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/planted")));
    EXPECT_EQ(stagingFolders(), QStringList());
}

// A ditto that announces its start and then waits, so that the attempt is cancelled while it runs.
TEST_F(AppStagingTest, CancellationWhileUnpackingRemovesTheStagingFolder)
{
    const QString started = work.filePath(QStringLiteral("started"));
    // With `exec` the sleep replaces the shell, so ending the tool's process ends the sleep too.
    // The marker file is created before that, and the archive named below need not exist because
    // this tool never opens it.
    settings.dittoPath = writeFakeTool(
        work.filePath(QStringLiteral("ditto")), QStringLiteral("touch '%1'\nexec sleep 30\n").arg(started));
    ASSERT_FALSE(settings.dittoPath.isEmpty());

    QString outcome;
    std::thread worker([&] { outcome = stage(cache + QStringLiteral("/any.zip")); });
    // Waits at most 2000 times 10 ms, about 20 seconds, so a tool that never starts fails the test
    // instead of hanging it.
    for (int waited = 0; !QFileInfo::exists(started) && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Not fatal on purpose: returning here would destroy a thread that is still joinable, which
    // terminates the process.
    EXPECT_TRUE(QFileInfo::exists(started));
    runner.requestCancellation();
    // `outcome` and `staged` belong to the worker until this returns; only then may they be read
    // here.
    worker.join();
    EXPECT_EQ(outcome, QStringLiteral("安装已取消"));
    EXPECT_EQ(stagingFolders(), QStringList());
}

} // namespace
