#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

constexpr uid_t nobody = 65534;

// Runs removeItem(`path`) in a child process with at most `descriptors` open files, as the user
// nobody when this process runs as root, so that folder modes count as they do for the user who
// runs the installer. Returns whether the child saw `path` gone.
bool removedByAnotherProcess(const QString& path, rlim_t descriptors)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit { descriptors, descriptors };
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(2);
        if (geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0
                || setresuid(nobody, nobody, nobody) != 0))
            _exit(2);
        removeItem(path);
        _exit(exists(path) ? 1 : 0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Everything below `folder`, the folder included, owned by nobody when this process runs as root.
void handToNobody(const QString& folder)
{
    if (geteuid() != 0)
        return;
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("chown"), { QStringLiteral("-R"), QStringLiteral("nobody:"), folder }), 0);
}

void setMode(const QString& path, mode_t mode) { ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0); }

mode_t modeOf(const QString& path)
{
    struct stat attributes { };
    return stat(QFile::encodeName(path).constData(), &attributes) == 0 ? attributes.st_mode & 07777 : 0;
}

// What ditto may unpack: folders that forbid their owner to list or change them, at any depth.
// They go all the same, and no mode changes outside the removed folder.
TEST_F(RemoveItem, RemovesFoldersOfAnyModeAndDepthAsTheirOwner)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> fill;
        rlim_t descriptors;
    } cases[] = {
        { "read-only folders (0555)",
            [](const QString& top) {
                QDir().mkpath(top + QStringLiteral("/a/b"));
                writeFile(top + QStringLiteral("/a/b/file"), "x");
                writeFile(top + QStringLiteral("/a/file"), "x");
                setMode(top + QStringLiteral("/a/b"), 0555);
                setMode(top + QStringLiteral("/a"), 0555);
                setMode(top, 0555);
            },
            64 },
        { "folders without any rights (0000)",
            [](const QString& top) {
                QDir().mkpath(top + QStringLiteral("/a/b"));
                writeFile(top + QStringLiteral("/a/b/file"), "x");
                setMode(top + QStringLiteral("/a/b"), 0);
                setMode(top + QStringLiteral("/a"), 0);
            },
            64 },
        { "a tree deeper than the open files allowed",
            [](const QString& top) {
                QString deepest = top;
                for (int level = 0; level < 200; ++level)
                    deepest += QStringLiteral("/d");
                QDir().mkpath(deepest);
                writeFile(deepest + QStringLiteral("/file"), "x");
            },
            16 },
    };
    const QString linkedFolder = outside.filePath(QStringLiteral("folder"));
    for (const auto& testCase : cases) {
        QDir().mkpath(item());
        QFile::link(linkedFolder, item() + QStringLiteral("/link"));
        testCase.fill(item());
        handToNobody(cache.path());
        handToNobody(outside.path());
        setMode(linkedFolder, 0555);
        EXPECT_TRUE(removedByAnotherProcess(item(), testCase.descriptors)) << testCase.name;
        EXPECT_FALSE(exists(item())) << testCase.name;
        EXPECT_EQ(modeOf(linkedFolder), 0555u) << testCase.name;
        setMode(linkedFolder, 0755);
        expectOutsideUntouched();
    }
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
