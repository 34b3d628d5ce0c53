#include "package/Verification.h"
#include "base/Cancelled.h"
#include "base/InstallerError.h"
#include "base/Runner.h"
#include "platform/PlatformError.h"
#include "release/DesktopRelease.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Bytes that differ from chunk to chunk, so that a chunk hashed twice or skipped changes the digest.
QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 index = 0; index < size; ++index)
        bytes[index] = char((index * 7 + index / 4093) & 0xff);
    return bytes;
}

QString writeFile(const QTemporaryDir& folder, const QByteArray& content)
{
    const QString path = folder.filePath(QStringLiteral("archive.zip"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The release that describes `content`, its digest computed in one piece by Qt's own SHA-256.
DesktopRelease releaseOf(const QByteArray& content)
{
    DesktopRelease release;
    release.packageSize = content.size();
    release.packageHash = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    return release;
}

// The message `verify` fails with, or an empty text when it passes.
QString outcome(const QString& path, const DesktopRelease& release, Runner& runner)
{
    try {
        verify(path, release, runner);
        return {};
    } catch (const InstallerError& error) {
        return error.message;
    } catch (const Cancelled& cancelled) {
        return cancelled.message;
    }
}

class VerifyChunkBoundary : public testing::TestWithParam<qint64> { };

TEST_P(VerifyChunkBoundary, AcceptsTheFileWhateverItsSizeAgainstTheDigestInOnePiece)
{
    QTemporaryDir folder;
    const QByteArray content = patterned(GetParam());
    const QString path = writeFile(folder, content);
    Runner runner;
    EXPECT_EQ(outcome(path, releaseOf(content), runner), QString());
    EXPECT_EQ(descriptorsOpenOn(path), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, VerifyChunkBoundary, testing::Values(0, 1, 1048575, 1048576, 1048577, 3 * 1048576 + 17));

TEST(Verify, AcceptsADigestWrittenInUpperCase)
{
    QTemporaryDir folder;
    const QByteArray content = patterned(5000);
    DesktopRelease release = releaseOf(content);
    release.packageHash = release.packageHash.toUpper();
    Runner runner;
    EXPECT_EQ(outcome(writeFile(folder, content), release, runner), QString());
}

struct MismatchCase {
    const char* name;
    qint64 sizeChange; // added to the true size in the release
    qint64 flippedByte; // index of a byte changed in the file, or -1
    QString expected;
};

// Failure messages name the case.
void PrintTo(const MismatchCase& which, std::ostream* stream) { *stream << which.name; }

class VerifyMismatch : public testing::TestWithParam<MismatchCase> { };

TEST_P(VerifyMismatch, FailsWithItsMessageAndLeavesTheFileAsItWas)
{
    const MismatchCase& mismatch = GetParam();
    QTemporaryDir folder;
    const QByteArray content = patterned(1048576 + 10);
    DesktopRelease release = releaseOf(content);
    release.packageSize += mismatch.sizeChange;
    QByteArray stored = content;
    if (mismatch.flippedByte >= 0)
        stored[mismatch.flippedByte] = char(stored[mismatch.flippedByte] ^ 0x01);
    const QString path = writeFile(folder, stored);

    Runner runner;
    EXPECT_EQ(outcome(path, release, runner), mismatch.expected);
    EXPECT_EQ(descriptorsOpenOn(path), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
}

const QString sizeFailed = QStringLiteral("安装包大小校验失败");
const QString digestFailed = QStringLiteral("安装包 SHA-256 校验失败");

INSTANTIATE_TEST_SUITE_P(Cases, VerifyMismatch,
    testing::Values(MismatchCase { "OneByteLonger", -1, -1, sizeFailed },
        MismatchCase { "OneByteShorter", 1, -1, sizeFailed }, MismatchCase { "FirstByteChanged", 0, 0, digestFailed },
        MismatchCase { "ByteInTheSecondChunkChanged", 0, 1048576 + 3, digestFailed }),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO reports size 0 and blocks whoever opens it for reading until a writer comes: a size
// mismatch must be decided before the file is opened.
TEST(Verify, DecidesASizeMismatchWithoutOpeningTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.zip"));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    DesktopRelease release = releaseOf(QByteArray());
    release.packageSize = 1;

    Runner runner;
    auto result = std::async(std::launch::async, [&] { return outcome(path, release, runner); });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        QFile writer(path); // releases a reader stuck in open(), so the test ends with a failure
        writer.open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(result.get(), sizeFailed);
}

TEST(Verify, MissingFileFailsWithThePlatformError)
{
    QTemporaryDir folder;
    Runner runner;
    try {
        verify(folder.filePath(QStringLiteral("none.zip")), releaseOf(QByteArray()), runner);
        FAIL() << "a missing file must not pass";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), "无法读取 none.zip 的大小：文件不存在");
    }
}

// A directory opens for reading but every read of it fails.
TEST(Verify, ReadFailurePassesThePlatformErrorThrough)
{
    QTemporaryDir folder;
    DesktopRelease release = releaseOf(QByteArray());
    release.packageSize = QFileInfo(folder.path()).size();
    Runner runner;
    try {
        verify(folder.path(), release, runner);
        FAIL() << "a directory must not pass";
    } catch (const PlatformError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
            QStringLiteral("无法读取 %1：这是一个文件夹").arg(QFileInfo(folder.path()).fileName()));
    }
    EXPECT_EQ(descriptorsOpenOn(folder.path()), 0);
}

// The file is large enough (sparse, 4 GiB) that hashing it takes seconds: the request reaches the
// loop while it runs.
TEST(Verify, CancellationWhileHashingStopsAndClosesTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.zip"));
    constexpr qint64 size = qint64(4) << 30;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
    file.close();
    DesktopRelease release = releaseOf(QByteArray());
    release.packageSize = size;

    Runner runner;
    QString result = QStringLiteral("not run");
    std::thread worker([&] { result = outcome(path, release, runner); });
    while (descriptorsOpenOn(path) == 0)
        QThread::msleep(1);
    runner.requestCancellation();
    worker.join();
    EXPECT_EQ(result, QStringLiteral("安装已取消"));
    EXPECT_EQ(descriptorsOpenOn(path), 0);
}

} // namespace
