/*
 * Runs the built ditto on zip archives and looks at what it leaves on disk. Hostile archives try
 * to write outside the destination and must fail without a trace; good ones must keep links,
 * signatures and permission bits. Each test gets its own temporary folder with `stage`, where the
 * destination belongs, and `outside`, which must stay empty. The last fixture puts a small file
 * system on `stage` to test the check of free space.
 */
#include "base/Settings.h"
#include "tests/support/BundleBuilder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

// What `folder` holds at its top level.
QStringList topLevel(const QString& folder)
{
    // Hidden and System make dot files and dangling links show up too, so nothing that escaped
    // goes unseen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Everything below `folder`, as relative paths, links not followed.
QStringList contents(const QString& folder)
{
    QStringList found;
    QDirIterator iterator(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (iterator.hasNext())
        found.append(QDir(folder).relativeFilePath(iterator.next()));
    // The iterator promises no order, so the list is sorted to be comparable.
    found.sort();
    return found;
}

// A destination two folders down, so that "../" lands beside it in `stage`, and a separate
// folder `outside` that absolute paths and links aim at.
class Unpacking : public testing::Test {
protected:
    // Leaves the destination itself to ditto; only its parent exists when the tool starts.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir().mkpath(stage()));
        ASSERT_TRUE(QDir().mkpath(outside()));
    }

    QString stage() const { return folder.filePath(QStringLiteral("stage")); }
    QString destination() const { return stage() + QStringLiteral("/destination"); }
    QString outside() const { return folder.filePath(QStringLiteral("outside")); }
    QString zip() const { return folder.filePath(QStringLiteral("archive.zip")); }

    int ditto() const
    {
        return toolStatus(
            builtSettings().dittoPath, { QStringLiteral("-x"), QStringLiteral("-k"), zip(), destination() });
    }

    QTemporaryDir folder;
};

struct HostileCase {
    const char* name;
    // Entries for the test's `outside` folder.
    std::function<QList<ZipEntry>(const QString& outside)> entries;
};

class HostileArchive : public Unpacking, public testing::WithParamInterface<HostileCase> { };

// The content matters little: the tests look for the file's presence, not its text.
ZipEntry file(const QString& path) { return ZipEntry { .path = path, .content = "escaped\n" }; }

ZipEntry link(const QString& path, const QString& target)
{
    return ZipEntry { .path = path, .kind = ZipEntry::Kind::Link, .linkTarget = target, .mode = 0777 };
}

TEST_P(HostileArchive, IsRefusedAndWritesNothingOutsideTheDestination)
{
    writeZip(zip(), GetParam().entries(outside()));
    EXPECT_EQ(ditto(), 1) << GetParam().name;
    // `../x` would land here as stage/x, next to the destination.
    EXPECT_EQ(topLevel(stage()), QStringList { QStringLiteral("destination") }) << GetParam().name;
    EXPECT_EQ(contents(outside()), QStringList()) << GetParam().name;
    // Entries unpacked before the refused one must be gone as well, not just the refused one.
    EXPECT_EQ(contents(destination()), QStringList()) << GetParam().name << ": what came before the refusal stays";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileArchive,
    testing::Values(
        HostileCase { "a ../ entry", [](const QString&) { return QList { file(QStringLiteral("../x")) }; } },
        HostileCase {
            "a .. inside the path", [](const QString&) { return QList { file(QStringLiteral("a/../../x")) }; } },
        HostileCase {
            "an absolute path", [](const QString& outside) { return QList { file(outside + QStringLiteral("/x")) }; } },
        HostileCase { "a file written through an absolute link",
            [](const QString& outside) {
                // The link has to come first: only then does the path of the second entry lead
                // through it.
                return QList { link(QStringLiteral("escape"), outside), file(QStringLiteral("escape/x")) };
            } },
        HostileCase { "a file written through a relative link",
            [](const QString&) {
                // Resolved from the link's own place in stage/destination: one step up is `stage`,
                // two are the test's folder, and from there `outside`.
                return QList { link(QStringLiteral("escape"), QStringLiteral("../../outside")),
                    file(QStringLiteral("escape/x")) };
            } },
        HostileCase { "a folder created through a link",
            [](const QString& outside) {
                return QList { link(QStringLiteral("escape"), outside),
                    ZipEntry { .path = QStringLiteral("escape/made"), .kind = ZipEntry::Kind::Folder, .mode = 0755 } };
            } },
        HostileCase { "a refused entry after folders and files",
            [](const QString&) {
                // The folder has no write bit, yet a file goes below it and all of it must be
                // removed again once the last entry is refused. For a user other than root, this
                // fails if the mode is applied early and not lifted for the removal.
                return QList { ZipEntry {
                                   .path = QStringLiteral("made"), .kind = ZipEntry::Kind::Folder, .mode = 0555 },
                    file(QStringLiteral("made/deep/x")), file(QStringLiteral("top")), file(QStringLiteral("../x")) };
            } },
        HostileCase { "a file written over a link of the same name",
            [](const QString& outside) {
                // Opening `x` for writing without care would follow the link and create outside/x.
                // The archive must be refused, not unpacked with the link replaced.
                return QList { link(QStringLiteral("x"), outside + QStringLiteral("/x")), file(QStringLiteral("x")) };
            } }),
    [](const testing::TestParamInfo<HostileCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(Unpacking, SignedBundleSurvivesIntactAndStillVerifies)
{
    const QString source = folder.filePath(QStringLiteral("source"));
    const QString bundle = BundleBuilder()
                               .file(QStringLiteral("Contents/Resources/data.txt"), "data\n")
                               .link(QStringLiteral("Contents/Frameworks/Current"), QStringLiteral("../Resources"))
                               .build(source);
    // Signed once the bundle is complete and before it is zipped, so that the archive carries the
    // signature.
    SigningKeyPair(folder.path()).sign(bundle);
    zipFolder(source, zip());

    ASSERT_EQ(ditto(), 0);
    // Compares paths alone; the checks below cover link targets, the executable and the signed
    // content.
    EXPECT_EQ(contents(destination()), contents(source));
    const QString unpacked = destination() + QStringLiteral("/VelloaMIRVA.app");
    // The target comes back as an absolute path, so a link still leading into `source` would fail
    // here.
    EXPECT_EQ(QFile::symLinkTarget(unpacked + QStringLiteral("/Contents/Resources/VelloaMIRVA")),
        unpacked + QStringLiteral("/Contents/MacOS/VelloaMIRVA"));
    // Running it needs the executable bit to have survived.
    EXPECT_EQ(toolStatus(unpacked + QStringLiteral("/Contents/MacOS/VelloaMIRVA"), {}), 0);
    EXPECT_EQ(toolStatus(builtSettings().codesignPath,
                  { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), unpacked }),
        0);
}

TEST_F(Unpacking, KeepsPermissionBitsButNeverSetIdBits)
{
    // 06755 carries both set-id bits and 01777 the sticky bit; all three must be dropped, leaving
    // 0755 and 0777. That `shared` keeps 0777 also shows that a umask such as 022 takes nothing
    // away.
    writeZip(zip(),
        { ZipEntry { .path = QStringLiteral("tool"), .content = "#!/bin/sh\n", .mode = 06755 },
            ZipEntry { .path = QStringLiteral("private"), .content = "secret\n", .mode = 0600 },
            ZipEntry { .path = QStringLiteral("shared"), .kind = ZipEntry::Kind::Folder, .mode = 01777 } });
    ASSERT_EQ(ditto(), 0);
    const auto mode = [this](const char* name) {
        struct stat status { };
        EXPECT_EQ(
            lstat(QFile::encodeName(destination() + QLatin1Char('/') + QLatin1String(name)).constData(), &status), 0);
        // The mask keeps the set-id and sticky bits in the result, so one that survived would make
        // the comparison fail.
        return status.st_mode & 07777;
    };
    EXPECT_EQ(mode("tool"), 0755u);
    EXPECT_EQ(mode("private"), 0600u);
    EXPECT_EQ(mode("shared"), 0777u);
}

// Names relative to the folder that ditto starts in, as a shell user gives them.
TEST_F(Unpacking, TakesPathsRelativeToTheCurrentFolder)
{
    writeZip(zip(), { ZipEntry { .path = QStringLiteral("data"), .content = "data\n" } });
    // A QProcess of its own, because `toolStatus` has no way to set the working folder.
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(builtSettings().dittoPath,
        { QStringLiteral("-x"), QStringLiteral("-k"), QStringLiteral("archive.zip"),
            QStringLiteral("stage/destination") });
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(topLevel(destination()), QStringList { QStringLiteral("data") });
}

TEST_F(Unpacking, NotAZipFails)
{
    QFile archive(zip());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write("this is no zip archive\n");
    archive.close();
    EXPECT_EQ(ditto(), 1);
}

// The destination's file system holds 96 MiB, of which ditto leaves 64 MiB free.
class UnpackingOnASmallDisk : public Unpacking {
protected:
    void SetUp() override
    {
        // Comes first because the mount point `stage` must exist.
        Unpacking::SetUp();
        disk.emplace(stage(), "96m");
        if (!disk->isMounted())
            GTEST_SKIP() << "no right to mount a small file system here";
        // Made after the mount so that it lies on the small file system; made earlier, it would be
        // hidden beneath it.
        ASSERT_TRUE(QDir().mkpath(destination()));
    }

    // A small file first, then `size` bytes of zeros: an archive of a few hundred kilobytes.
    void zipWithZeros(qsizetype size) const
    {
        writeZip(zip(),
            { ZipEntry { .path = QStringLiteral("first.txt"), .content = "first\n" },
                ZipEntry { .path = QStringLiteral("zeros"), .content = QByteArray(size, '\0') } });
    }

    ToolOutcome dittoOutcome() const
    {
        // Uses `runTool` since the refusal is recognised by its message, which `toolStatus` would
        // not return.
        return runTool(builtSettings().dittoPath, { QStringLiteral("-x"), QStringLiteral("-k"), zip(), destination() });
    }

    // Filled in SetUp, once its mount point exists. As a member of the derived class it is
    // destroyed before `folder`.
    std::optional<SmallFileSystem> disk;
};

TEST_F(UnpackingOnASmallDisk, ArchiveDeclaringMoreThanTheFreeSpaceIsRefusedBeforeWriting)
{
    // 96 MiB less the 64 MiB kept free leaves at most 32 MiB to unpack into. 40 MiB would fit on
    // the disk but not within that share.
    zipWithZeros(40 * 1048576);
    const ToolOutcome outcome = dittoOutcome();
    EXPECT_EQ(outcome.status, 1);
    // The status alone could come from another failure; the message ties it to the declared size.
    EXPECT_TRUE(outcome.errors.startsWith(QStringLiteral("ditto: %1: archive: declares more than the ").arg(zip())))
        << outcome.errors.toStdString();
    EXPECT_EQ(contents(destination()), QStringList());
}

TEST_F(UnpackingOnASmallDisk, ArchiveWithinTheFreeSpaceUnpacks)
{
    // 16 MiB stays below the 32 MiB available, with room for what the file system itself takes up.
    zipWithZeros(16 * 1048576);
    EXPECT_EQ(dittoOutcome().status, 0);
    EXPECT_EQ(contents(destination()), (QStringList { QStringLiteral("first.txt"), QStringLiteral("zeros") }));
    EXPECT_EQ(QFileInfo(destination() + QStringLiteral("/zeros")).size(), 16 * 1048576);
}

} // namespace
