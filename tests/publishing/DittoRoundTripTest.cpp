#include "base/Settings.h"
#include "tests/publishing/TreeSnapshot.h"
#include "tests/publishing/ZipListing.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Entry {
    const char* path;
    enum { Folder, File, SparseFile, Link } kind;
    mode_t mode; // folders and files
    const char* content; // a file's bytes, a link's target
};

// A bundle with what a publisher's bundle may hold: executables and private files, read-only
// ones, a sparse file (its bytes between two holes), empty folders with their own modes, links
// to files and folders (one leading nowhere), and names with spaces and Chinese characters.
const Entry bundleEntries[] = {
    { "Contents", Entry::Folder, 0755, nullptr },
    { "Contents/Info.plist", Entry::File, 0644, "<plist version=\"1.0\"><dict/></plist>\n" },
    { "Contents/MacOS", Entry::Folder, 0755, nullptr },
    { "Contents/MacOS/VelloaMIRVA", Entry::File, 0755, "#!/bin/sh\nexit 0\n" },
    { "Contents/MacOS/helper tool", Entry::File, 0700, "#!/bin/sh\nexit 1\n" },
    { "Contents/Resources", Entry::Folder, 0750, nullptr },
    { "Contents/Resources/只读.txt", Entry::File, 0444, "read only\n" },
    { "Contents/Resources/private", Entry::File, 0600, "" },
    { "Contents/Resources/sparse data", Entry::SparseFile, 0644, "between two holes\n" },
    { "Contents/Resources/AppIcon.png", Entry::Link, 0, "只读.txt" },
    { "Contents/Resources/run", Entry::Link, 0, "../MacOS/VelloaMIRVA" },
    { "Contents/Resources/nowhere", Entry::Link, 0, "missing/file" },
    { "Contents/Frameworks", Entry::Link, 0, "Resources" },
    { "Contents/Plugins", Entry::Folder, 0755, nullptr },
    { "Contents/Plugins/empty", Entry::Folder, 0700, nullptr },
    { "Contents/Plugins/empty too", Entry::Folder, 0555, nullptr },
};

class DittoRoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir().mkpath(bundle()));
        for (const Entry& entry : bundleEntries)
            make(entry);
        // Folder modes last, so that a read-only folder was still filled.
        for (const Entry& entry : bundleEntries) {
            if (entry.kind == Entry::Folder) {
                const QByteArray path = QFile::encodeName(bundle() + "/" + QString::fromUtf8(entry.path));
                ASSERT_EQ(chmod(path.constData(), entry.mode), 0);
            }
        }
    }

    void make(const Entry& entry) const
    {
        const QByteArray path = QFile::encodeName(bundle() + "/" + QString::fromUtf8(entry.path));
        switch (entry.kind) {
        case Entry::Folder:
            ASSERT_EQ(mkdir(path.constData(), 0700), 0);
            break;
        case Entry::File: {
            QFile file(QFile::decodeName(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(entry.content);
            file.close();
            ASSERT_EQ(chmod(path.constData(), entry.mode), 0);
            break;
        }
        case Entry::SparseFile: {
            QFile file(QFile::decodeName(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.seek(1048576));
            file.write(entry.content);
            ASSERT_TRUE(file.resize(3 * 1048576));
            file.close();
            ASSERT_EQ(chmod(path.constData(), entry.mode), 0);
            break;
        }
        case Entry::Link:
            ASSERT_EQ(symlink(entry.content, path.constData()), 0);
            break;
        }
    }

    QString bundle() const { return folder.filePath(QStringLiteral("source/Velloa MIRVA.app")); }
    QString archive() const { return folder.filePath(QStringLiteral("release.zip")); }
    QString unpacked() const { return folder.filePath(QStringLiteral("unpacked")); }

    QTemporaryDir folder;
};

TEST_F(DittoRoundTrip, CreatingAndUnpackingGivesBackTheSameTree)
{
    const QString ditto = builtSettings().dittoPath;
    ASSERT_EQ(toolStatus(ditto,
                  { QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), bundle(), archive() }),
        0);
    ASSERT_EQ(toolStatus(ditto, { QStringLiteral("-x"), QStringLiteral("-k"), archive(), unpacked() }), 0);

    EXPECT_EQ(QDir(unpacked()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("Velloa MIRVA.app") });
    const QMap<QString, QString> original = treeSnapshot(bundle());
    EXPECT_EQ(original.size(), std::size(bundleEntries));
    EXPECT_EQ(treeSnapshot(unpacked() + QStringLiteral("/Velloa MIRVA.app")), original);
}

// The archive lists each folder's entries in byte order of their names, whatever order the folder
// was filled in, and holds no owners or times but the modification time: the same tree gives the
// same bytes.
TEST_F(DittoRoundTrip, CreatingWritesEntriesInNameOrderWithOnlyTheirModificationTimes)
{
    ASSERT_EQ(toolStatus(builtSettings().dittoPath,
                  { QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), bundle(), archive() }),
        0);
    const QStringList expected {
        "Velloa MIRVA.app/",
        "Velloa MIRVA.app/Contents/",
        "Velloa MIRVA.app/Contents/Frameworks",
        "Velloa MIRVA.app/Contents/Info.plist",
        "Velloa MIRVA.app/Contents/MacOS/",
        "Velloa MIRVA.app/Contents/MacOS/VelloaMIRVA",
        "Velloa MIRVA.app/Contents/MacOS/helper tool",
        "Velloa MIRVA.app/Contents/Plugins/",
        "Velloa MIRVA.app/Contents/Plugins/empty/",
        "Velloa MIRVA.app/Contents/Plugins/empty too/",
        "Velloa MIRVA.app/Contents/Resources/",
        "Velloa MIRVA.app/Contents/Resources/AppIcon.png",
        "Velloa MIRVA.app/Contents/Resources/nowhere",
        "Velloa MIRVA.app/Contents/Resources/private",
        "Velloa MIRVA.app/Contents/Resources/run",
        "Velloa MIRVA.app/Contents/Resources/sparse data",
        "Velloa MIRVA.app/Contents/Resources/只读.txt",
    };
    QStringList paths;
    for (const ZipListingEntry& entry : zipListing(archive())) {
        paths << entry.path;
        EXPECT_FALSE(entry.more) << entry.path.toStdString();
    }
    EXPECT_EQ(paths, expected);
}

// --zlibCompressionLevel 0 stores the files' bytes as they are, for a copy that is unpacked at
// once; the tree comes back the same.
TEST_F(DittoRoundTrip, StoredArchiveHoldsTheBytesAsTheyAreAndGivesBackTheSameTree)
{
    const QString ditto = builtSettings().dittoPath;
    ASSERT_EQ(toolStatus(ditto,
                  { QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--zlibCompressionLevel"),
                      QStringLiteral("0"), QStringLiteral("--keepParent"), bundle(), archive() }),
        0);
    QFile written(archive());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(bundleEntries[1].content));
    ASSERT_EQ(toolStatus(ditto, { QStringLiteral("-x"), QStringLiteral("-k"), archive(), unpacked() }), 0);
    EXPECT_EQ(treeSnapshot(unpacked() + QStringLiteral("/Velloa MIRVA.app")), treeSnapshot(bundle()));
}

// "-" writes the archive to standard output, for a writer that may not open the file it goes to:
// the same zip, which unpacks to the same tree.
TEST_F(DittoRoundTrip, CreatingToStandardOutputGivesTheSameArchive)
{
    const QString ditto = builtSettings().dittoPath;
    ASSERT_EQ(toolStatus(ditto,
                  { QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), bundle(), archive() }),
        0);
    QProcess creator;
    creator.start(ditto,
        { QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), bundle(), QStringLiteral("-") });
    ASSERT_TRUE(creator.waitForFinished(60000));
    EXPECT_EQ(creator.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(creator.exitCode(), 0);
    const QByteArray streamed = creator.readAllStandardOutput();
    QFile written(archive());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(streamed.size(), written.size());
    QFile streamedArchive(folder.filePath(QStringLiteral("streamed.zip")));
    ASSERT_TRUE(streamedArchive.open(QIODevice::WriteOnly));
    streamedArchive.write(streamed);
    streamedArchive.close();
    ASSERT_EQ(
        toolStatus(ditto, { QStringLiteral("-x"), QStringLiteral("-k"), streamedArchive.fileName(), unpacked() }), 0);
    EXPECT_EQ(treeSnapshot(unpacked() + QStringLiteral("/Velloa MIRVA.app")), treeSnapshot(bundle()));
}

// What the create form refuses: other forms than -c -k --keepParent, a source that is no folder,
// and anything in it that a zip archive of a bundle cannot hold; no archive is left behind.
TEST_F(DittoRoundTrip, RefusesWhatItCannotArchive)
{
    const QString fifo = bundle() + QStringLiteral("/Contents/pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const struct {
        const char* name;
        QStringList arguments;
        int status;
    } cases[] = {
        { "without --keepParent", { "-c", "-k", bundle(), archive() }, 64 },
        { "without -k", { "-c", "--keepParent", bundle(), archive() }, 64 },
        { "an extra argument", { "-c", "-k", "--keepParent", bundle(), archive(), archive() }, 64 },
        { "a missing folder", { "-c", "-k", "--keepParent", folder.filePath("missing.app"), archive() }, 1 },
        { "a file, not a folder", { "-c", "-k", "--keepParent", bundle() + "/Contents/Info.plist", archive() }, 1 },
        { "a FIFO in the bundle", { "-c", "-k", "--keepParent", bundle(), archive() }, 1 },
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        EXPECT_EQ(toolStatus(builtSettings().dittoPath, refused.arguments), refused.status);
        EXPECT_FALSE(QFile::exists(archive()));
    }
}

} // namespace
