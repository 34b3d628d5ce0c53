#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// removeItem in a cache folder, next to a folder outside it that must stay untouched.
class RemoveItem : public testing::Test {
protected:
    RemoveItem()
    {
        writeFile(outside.filePath(QStringLiteral("keep")), "outside");
        QDir().mkpath(outside.filePath(QStringLiteral("folder")));
    }

    void expectOutsideUntouched() const
    {
        EXPECT_TRUE(QFileInfo(outside.filePath(QStringLiteral("folder"))).isDir());
        QFile kept(outside.filePath(QStringLiteral("keep")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("outside"));
    }

    QString item() const { return cache.filePath(QStringLiteral("item")); }

    QTemporaryDir cache;
    QTemporaryDir outside;
};

TEST_F(RemoveItem, RemovesAFolderWithEverythingInItButFollowsNoLinkOutOfIt)
{
    QDir().mkpath(item() + QStringLiteral("/a/b"));
    writeFile(item() + QStringLiteral("/a/b/file"), "x");
    QFile::link(outside.path(), item() + QStringLiteral("/a/linkToFolder"));
    QFile::link(outside.filePath(QStringLiteral("keep")), item() + QStringLiteral("/linkToFile"));

    removeItem(item());
    EXPECT_FALSE(exists(item()));
    expectOutsideUntouched();
}

TEST_F(RemoveItem, RemovesALinkItselfNotWhatItPointsTo)
{
    QFile::link(outside.path(), item());
    removeItem(item());
    EXPECT_FALSE(exists(item()));
    expectOutsideUntouched();

    QFile::link(cache.filePath(QStringLiteral("nowhere")), item()); // dangling
    ASSERT_TRUE(exists(item()));
    removeItem(item());
    EXPECT_FALSE(exists(item()));
}

TEST_F(RemoveItem, RemovesAFileAndIgnoresWhatIsNotThere)
{
    writeFile(item(), "x");
    removeItem(item());
    EXPECT_FALSE(exists(item()));
    removeItem(item());
}

TEST(FileSize, ReadsTheEntryItselfNotALinksTarget)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("target"));
    writeFile(target, QByteArray(5000, 'x'));
    const QString link = folder.filePath(QStringLiteral("link"));
    QFile::link(target, link);
    EXPECT_EQ(fileSize(target), 5000);
    EXPECT_EQ(fileSize(link), qint64(target.toLocal8Bit().size()));
    EXPECT_TRUE(isPlainFile(target));
    EXPECT_FALSE(isPlainFile(link));
    EXPECT_FALSE(isPlainFile(folder.path()));
}

// Errors name the file and say the cause in words.
TEST(FileSystemErrors, NameTheFileAndTheCause)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("file"));
    writeFile(file, "x");
    const auto description = [](const std::function<void()>& operation) {
        try {
            operation();
            return QStringLiteral("no error");
        } catch (const PlatformError& error) {
            return QString::fromUtf8(error.what());
        }
    };
    EXPECT_EQ(description([&] { fileSize(folder.filePath(QStringLiteral("none.zip"))); }),
        QStringLiteral("无法读取 none.zip 的大小：文件不存在"));
    EXPECT_EQ(description([&] { moveFile(file, folder.filePath(QStringLiteral("none/moved"))); }),
        QStringLiteral("无法把 file 移到 moved：文件不存在"));
    EXPECT_EQ(description([&] { createFolder(file + QStringLiteral("/sub")); }),
        QStringLiteral("无法创建文件夹 %1/sub：路径中有一项不是文件夹").arg(file));
    EXPECT_EQ(description([&] { createFolder(folder.filePath(QStringLiteral("a/b/c"))); }), QStringLiteral("no error"));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("a/b/c"))).isDir());
}

} // namespace
