#include "base/InstallerError.h"
#include "base/Runner.h"
#include "tests/support/TestReleaseService.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>

#include <thread>

namespace {

// The archive answers are what the download tests build on: these check them against the real
// curl, resuming as the installer does.
class ArchiveHandlerTest : public testing::Test {
protected:
    // Runs curl with resumption into the output file; returns curl's failure text, or an empty
    // text when it succeeds.
    QString fetch()
    {
        try {
            runner.run(QStringLiteral("/usr/bin/curl"),
                { QStringLiteral("--fail"), QStringLiteral("--silent"), QStringLiteral("--continue-at"),
                    QStringLiteral("-"), QStringLiteral("--output"), outputPath,
                    service.baseURL() + QStringLiteral("/a.zip") });
            return {};
        } catch (const InstallerError& error) {
            return error.message;
        }
    }

    void writeOutput(const std::string& bytes)
    {
        QFile file(outputPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    std::string output() const
    {
        QFile file(outputPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
    }

    std::string rangeAsked(size_t request) const
    {
        const std::vector<RecordedRequest> requests = service.requests();
        if (request >= requests.size())
            return "(no request)";
        const auto range = requests[request].headers.find("Range");
        return range == requests[request].headers.end() ? std::string() : range->second;
    }

    // 200 KiB that differ from piece to piece, so that a misplaced range shows.
    const std::string content = [] {
        std::string bytes(200 * 1024, '\0');
        for (size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = char(index * 31 + index / 997);
        return bytes;
    }();
    TestReleaseService service;
    Runner runner;
    QTemporaryDir folder;
    const QString outputPath = folder.filePath(QStringLiteral("a.zip.partial"));
};

TEST_F(ArchiveHandlerTest, ServesTheRestFromTheByteAskedFor)
{
    service.respond("/a.zip", service.archive(content));
    writeOutput(content.substr(0, 70000));
    EXPECT_EQ(fetch(), QString());
    EXPECT_EQ(rangeAsked(0), "bytes=70000-");
    EXPECT_EQ(output(), content);
}

// 416 with "Content-Range: bytes */204800", as a standard server answers: curl with --fail
// takes it for an error and leaves the file as it was.
TEST_F(ArchiveHandlerTest, CompleteFileMeetsAnUnsatisfiableRange)
{
    service.respond("/a.zip", service.archive(content));
    writeOutput(content);
    EXPECT_EQ(fetch(), QStringLiteral("操作失败或被取消（curl，退出码 22）"));
    EXPECT_EQ(rangeAsked(0), "bytes=204800-");
    EXPECT_EQ(output(), content);
}

struct FaultCase {
    const char* name;
    ArchiveFaults faults;
    size_t resumeFrom;
    const char* curlStatus; // empty: success
    std::string (*expectedOutput)(const std::string& content);
};

// Failure messages name the case.
void PrintTo(const FaultCase& which, std::ostream* stream) { *stream << which.name; }

class ArchiveFaultTest : public ArchiveHandlerTest, public testing::WithParamInterface<FaultCase> { };

TEST_P(ArchiveFaultTest, ReachesCurlAsAsked)
{
    const FaultCase& fault = GetParam();
    service.respond("/a.zip", service.archive(content, fault.faults));
    if (fault.resumeFrom > 0)
        writeOutput(content.substr(0, fault.resumeFrom));
    const QString expected = *fault.curlStatus
        ? QStringLiteral("操作失败或被取消（curl，退出码 %1）").arg(QString::fromLatin1(fault.curlStatus))
        : QString();
    EXPECT_EQ(fetch(), expected);
    EXPECT_EQ(output(), fault.expectedOutput(content));
}

INSTANTIATE_TEST_SUITE_P(Faults, ArchiveFaultTest,
    testing::Values(
        // curl sees the connection end early: 18, partial transfer.
        FaultCase { "DropAfterBytes", { .dropAfter = 5000 }, 0, "18",
            [](const std::string& content) { return content.substr(0, 5000); } },
        FaultCase { "DropAfterBytesOfARange", { .dropAfter = 5000 }, 1000, "18",
            [](const std::string& content) { return content.substr(0, 6000); } },
        // A 200 to a range request cannot continue the file: 33, nothing written.
        FaultCase { "IgnoreRanges", { .ignoreRanges = true }, 1000, "33",
            [](const std::string& content) { return content.substr(0, 1000); } },
        FaultCase { "IgnoreRangesFromTheStart", { .ignoreRanges = true }, 0, "",
            [](const std::string& content) { return content; } },
        // An error status ends curl with 22 whether a range was asked for or not.
        FaultCase { "ErrorStatus", { .errorStatus = 503 }, 0, "22",
            [](const std::string&) { return std::string("(missing)"); } },
        FaultCase { "ErrorStatusToARange", { .errorStatus = 404 }, 1000, "22",
            [](const std::string& content) { return content.substr(0, 1000); } },
        FaultCase { "CorruptByte", { .corruptByte = 150000 }, 0, "",
            [](const std::string& content) {
                std::string corrupted = content;
                corrupted[150000] = char(~corrupted[150000]);
                return corrupted;
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveHandlerTest, HeldAnswerWaitsForTheGate)
{
    // curl writes its output in blocks of 4096 bytes: held after a whole number of blocks, all
    // that was sent reaches the file.
    service.respond("/a.zip", service.archive(content, { .holdAfter = 8192 }));
    QString result = QStringLiteral("not run");
    std::thread client([&] { result = fetch(); });
    while (QFileInfo(outputPath).size() < 8192)
        QThread::msleep(5);
    QThread::msleep(300);
    EXPECT_EQ(QFileInfo(outputPath).size(), 8192);
    service.openGate();
    client.join();
    EXPECT_EQ(result, QString());
    EXPECT_EQ(output(), content);
}

TEST_F(ArchiveHandlerTest, SequenceAnswersRequestsInTurnAndRepeatsTheLast)
{
    service.respond("/a.zip",
        TestReleaseService::sequence({ service.archive(content, { .errorStatus = 404 }), service.archive(content) }));
    EXPECT_EQ(fetch(), QStringLiteral("操作失败或被取消（curl，退出码 22）"));
    EXPECT_EQ(fetch(), QString());
    QFile::remove(outputPath);
    EXPECT_EQ(fetch(), QString());
    EXPECT_EQ(output(), content);
}

} // namespace
