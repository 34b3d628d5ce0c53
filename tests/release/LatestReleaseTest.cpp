/*
 * Runs the release lookup from end to end: latest starts curl, curl stores the service's answer in
 * a file, and the file is read and judged. A test prepares the service, the settings or the runner
 * and then calls outcome, which turns a found release and a failure alike into one string to
 * compare. The fixture checks afterwards that the answer folder is empty, so cleaning up is tested
 * on success, failure and cancellation. The table of service cases covers answers and redirects;
 * the other tests cover the request itself, old answer files, globbing and cancellation.
 */
#include "release/LatestRelease.h"
#include "base/ErrorDescription.h"
#include "base/Mebibyte.h"
#include "base/Runner.h"
#include "tests/support/FakeTool.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A valid answer whose newest release is "2.4.1", padded with trailing blanks to `size` bytes.
std::string answerOfSize(qint64 size)
{
    // Blanks after the document are valid JSON white space, so the size changes and the meaning
    // does not. The size must be at least the length of the bare answer, or the unsigned
    // subtraction wraps round to a huge count.
    const std::string answer = releaseAnswer({ releaseRecord("2.4.1", 241) });
    return answer + std::string(static_cast<size_t>(size) - answer.size(), ' ');
}

// The release lookup against the HTTPS test service through the real curl. Every test ends with
// the answer folder empty, whatever the outcome.
class LatestRelease : public testing::Test {
protected:
    // Runs while the temporary folder still exists; its destructor would otherwise delete the
    // evidence. A test that puts files of its own into the folder must therefore remove them
    // before it ends.
    void TearDown() override { EXPECT_EQ(leftovers(), QStringList()); }

    // "accepted " + the versionName of the release found, or the failure's description.
    QString outcome()
    {
        // Catches everything, as the text is what the tests compare. describeCurrentError takes no
        // argument and works on the exception being handled, so it must be called inside the
        // handler.
        try {
            return QStringLiteral("accepted ") + latest(folder.path(), settings, runner).versionName;
        } catch (...) {
            return describeCurrentError();
        }
    }

    QStringList leftovers() const
    {
        // Hidden entries and folders are listed too, so a partial answer under a dotted name would
        // also be noticed.
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The order matters: members are initialised from top to bottom, and the settings need the
    // base URL of a service that already exists.
    TestReleaseService service;
    QTemporaryDir folder;
    Runner runner;
    Settings settings = testSettings(service.baseURL());
};

TEST_F(LatestRelease, AsksForThisMachinesChannelOverHttpsOnlyWithABoundedAnswer)
{
    // The script and its log live outside the answer folder, where they would count as leftovers.
    QTemporaryDir tools;
    const QString log = tools.filePath(QStringLiteral("arguments"));
    settings.curlPath = writeRecordingCurl(tools.filePath(QStringLiteral("curl")), log);
    service.respond(
        TestReleaseService::releasesPath, TestReleaseService::body(releaseAnswer({ releaseRecord("2.4.1", 241) })));

    // The two clock readings enclose the lookup, so the t parameter, in whole seconds, must lie
    // between them, both ends included.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(outcome(), QStringLiteral("accepted 2.4.1"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const std::vector<RecordedRequest> requests = service.requests();
    // Stops the test here on failure, as the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, TestReleaseService::releasesPath);
    // Anchored, so an additional, missing or reordered parameter fails the match.
    const QRegularExpression query(QRegularExpression::anchoredPattern(
        QStringLiteral("productCode=mirva&platform=macos&channel=%1&buildNumber=0&t=([0-9]+)")
            .arg(QString::fromStdString(machineChannel()))));
    const QRegularExpressionMatch match = query.match(QString::fromStdString(requests[0].query));
    ASSERT_TRUE(match.hasMatch()) << requests[0].query;
    EXPECT_GE(match.captured(1).toLongLong(), before);
    EXPECT_LE(match.captured(1).toLongLong(), after);
    ASSERT_EQ(requests[0].headers.count("Cache-Control"), 1u);
    EXPECT_EQ(requests[0].headers.find("Cache-Control")->second, "no-cache");

    const QStringList arguments = recordedArguments(log);
    // Fifteen fixed arguments, then the answer file at index 15 and the address at index 16.
    // "=https" allows that one protocol, given once for the first address and once for redirects,
    // and 1048576 bytes is one mebibyte.
    ASSERT_EQ(arguments.size(), 17);
    EXPECT_EQ(arguments.mid(0, 15),
        QStringList(
            { "--fail", "--silent", "--show-error", "--location", "--proto", "=https", "--proto-redir", "=https",
                "--max-time", "45", "--max-filesize", "1048576", "--header", "Cache-Control: no-cache", "--output" }));
    // The folder's path is escaped, because it may hold characters with a meaning in a pattern.
    // The rest is a fresh UUID in upper case.
    const QRegularExpression answerFile(QRegularExpression::anchoredPattern(QRegularExpression::escape(folder.path())
        + QStringLiteral("/release-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json")));
    EXPECT_TRUE(answerFile.match(arguments[15]).hasMatch()) << arguments[15].toStdString();
    EXPECT_EQ(arguments[16],
        service.baseURL() + QString::fromStdString(TestReleaseService::releasesPath + "?" + requests[0].query));
}

// How the service behaves in one case and the text the lookup must end with. The name becomes part
// of the test's name, so it may hold just letters and digits.
struct ServiceCase {
    const char* name;
    std::function<void(TestReleaseService&)> configure;
    QString expected;
};

// Names the case in a failure message; the std::function inside has no readable form.
void PrintTo(const ServiceCase& test, std::ostream* stream) { *stream << test.name; }

// LatestRelease already derives from testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second testing::Test base.
class LatestReleaseAnswer : public LatestRelease, public testing::WithParamInterface<ServiceCase> { };

TEST_P(LatestReleaseAnswer, EndsWithItsExactText)
{
    GetParam().configure(service);
    EXPECT_EQ(outcome(), GetParam().expected);
}

// NotFound configures nothing and relies on the service's answer to an unknown path. With --fail,
// curl ends with exit code 22 on an HTTP status of 400 or above.
INSTANTIATE_TEST_SUITE_P(ThroughCurl, LatestReleaseAnswer,
    testing::Values(ServiceCase { "Accepted",
                        [](TestReleaseService& service) {
                            // The higher build stands second, so taking the first record would
                            // give "accepted 7".
                            service.respond(TestReleaseService::releasesPath,
                                TestReleaseService::body(
                                    releaseAnswer({ releaseRecord("7", 7), releaseRecord("9", 9) })));
                        },
                        QStringLiteral("accepted 9") },
        ServiceCase { "NotFound", [](TestReleaseService&) {}, QStringLiteral("操作失败或被取消（curl，退出码 22）") },
        ServiceCase { "RedirectToHttpsIsFollowed",
            [](TestReleaseService& service) {
                service.respond(TestReleaseService::releasesPath,
                    TestReleaseService::redirect(service.baseURL().toStdString() + "/moved"));
                // The body is served at the new address alone, so acceptance proves that the
                // redirect was followed.
                service.respond("/moved", TestReleaseService::body(answerOfSize(1000)));
            },
            QStringLiteral("accepted 2.4.1") },
        // curl refuses the plain-HTTP address without connecting: unsupported protocol.
        ServiceCase { "RedirectToPlainHttpIsRefused",
            [](TestReleaseService& service) {
                // Host and port stay the same and just the scheme changes, so the refusal is down
                // to the protocol.
                QString plain = service.baseURL();
                plain.replace(QStringLiteral("https:"), QStringLiteral("http:"));
                service.respond(
                    TestReleaseService::releasesPath, TestReleaseService::redirect(plain.toStdString() + "/moved"));
                service.respond("/moved", TestReleaseService::body(answerOfSize(1000)));
            },
            QStringLiteral("操作失败或被取消（curl，退出码 1）") },
        ServiceCase { "DecoderError",
            [](TestReleaseService& service) {
                // The record with the higher build is complete, yet the broken older one fails the
                // whole answer.
                service.respond(TestReleaseService::releasesPath,
                    TestReleaseService::body(
                        releaseAnswer({ releaseRecord("9", 9), with(releaseRecord("8", 8), "versionName", absent) })));
            },
            QStringLiteral("正式版本记录缺少 versionName") },
        ServiceCase { "EmptyBody",
            [](TestReleaseService& service) {
                service.respond(TestReleaseService::releasesPath, TestReleaseService::body(""));
            },
            QStringLiteral("正式版本服务的回答是空的") },
        // curl limits the size itself only when the server announces it; a chunked answer is
        // limited when it is read.
        ServiceCase { "AnnouncedLengthOverOneMebibyte",
            [](TestReleaseService& service) {
                // 1048577 bytes are announced against a limit of 1048576; exit code 63 is curl's
                // "file size exceeded".
                service.respond(TestReleaseService::releasesPath, TestReleaseService::body(answerOfSize(mebibyte + 1)));
            },
            QStringLiteral("操作失败或被取消（curl，退出码 63）") },
        ServiceCase { "ChunkedOverOneMebibyte",
            [](TestReleaseService& service) {
                // The byte too many is a trailing blank, so the text would still parse: the
                // failure comes from the size and not from a cut document.
                service.respond(
                    TestReleaseService::releasesPath, TestReleaseService::chunked(answerOfSize(mebibyte + 1)));
            },
            QStringLiteral("正式版本记录读取失败") },
        // Without a length curl would write on until the disk is full; it is stopped one byte past
        // the limit, which shows that the answer was too large.
        ServiceCase { "EndlessWithoutALength",
            [](TestReleaseService& service) {
                // Blanks alone would be reported as an empty answer, so the expected text also
                // shows that the size is judged before the content.
                service.respond(TestReleaseService::releasesPath, TestReleaseService::endless(std::string(65536, ' ')));
            },
            QStringLiteral("正式版本记录读取失败") },
        ServiceCase { "ChunkedExactlyOneMebibyte",
            [](TestReleaseService& service) {
                // 1048576 bytes: the limit itself is still allowed.
                service.respond(TestReleaseService::releasesPath, TestReleaseService::chunked(answerOfSize(mebibyte)));
            },
            QStringLiteral("accepted 2.4.1") }),
    [](const testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

TEST_F(LatestRelease, CurlThatLeavesNoAnswerFailsWithThePlatformsDescription)
{
    // Exits with 0 and writes nothing, so the lookup goes on as after a successful transfer and
    // fails when it opens the file.
    settings.curlPath = QStringLiteral("/bin/true");
    const QRegularExpression description(QRegularExpression::anchoredPattern(
        QStringLiteral("无法打开 release-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json：文件不存在")));
    EXPECT_TRUE(description.match(outcome()).hasMatch()) << outcome().toStdString();
}

// Answer files of queries that were killed or quit are removed by the next query; entries of
// other names stay.
TEST_F(LatestRelease, RemovesAnswerFilesThatEarlierQueriesLeft)
{
    service.respond(
        TestReleaseService::releasesPath, TestReleaseService::body(releaseAnswer({ releaseRecord("2.4.1", 241) })));
    // Names of the exact form the lookup gives its own files: an upper-case UUID between
    // "release-" and ".json".
    const QStringList left { QStringLiteral("release-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json"),
        QStringLiteral("release-00000000-0000-0000-0000-000000000000.json") };
    // Near misses that must survive: lower-case digits, a further extension, no UUID, and an
    // unrelated name.
    const QStringList others { QStringLiteral("release-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.json"),
        QStringLiteral("release-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json.zip"), QStringLiteral("release-1.json"),
        QStringLiteral("notes.txt") };
    for (const QString& name : left + others)
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    // A folder under a matching name, with another folder inside. It is missing from the expected
    // rest, so it must be removed with its contents.
    QDir(folder.path()).mkpath(QStringLiteral("release-11111111-2222-3333-4444-555555555555.json/inside"));

    EXPECT_EQ(outcome(), QStringLiteral("accepted 2.4.1"));
    QStringList expected = others;
    QStringList remaining = leftovers();
    // Sorted the same way on both sides, since the order of a folder listing is not the order
    // written above.
    expected.sort();
    remaining.sort();
    EXPECT_EQ(remaining, expected);
    // The survivors belong to this test and would fail the check in TearDown.
    for (const QString& name : others)
        QFile::remove(folder.filePath(name));
}

// curl reads "[1-2]" in a URL as a list of URLs; the lookup asks for the one address.
TEST_F(LatestRelease, GlobbingCharactersInTheAddressMakeOneRequest)
{
    // Read as a pattern, this address would stand for four URLs: two numbers times two letters.
    settings.releaseServiceBaseURL = service.baseURL() + QStringLiteral("/[1-2]{a,b}");
    service.respond("/[1-2]{a,b}" + TestReleaseService::releasesPath,
        TestReleaseService::body(releaseAnswer({ releaseRecord("2.4.1", 241) })));
    EXPECT_EQ(outcome(), QStringLiteral("accepted 2.4.1"));
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(LatestRelease, CancellationBeforeTheQueryAsksNothing)
{
    runner.requestCancellation();
    // The service has no answer prepared, so a query that was sent after all would end with
    // another text, and it would also show in the recorded requests.
    EXPECT_EQ(outcome(), QStringLiteral("安装已取消"));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LatestRelease, CancellationWhileCurlWaitsForTheAnswerRemovesThePartialAnswer)
{
    // Sends the start of a JSON document and then holds the connection, so curl is still running
    // when the cancellation comes.
    service.respond(TestReleaseService::releasesPath, TestReleaseService::stalled("{\"code\":200,"));
    QString result;
    // outcome blocks until the lookup ends, so it needs a thread of its own. That thread writes
    // result, and the test reads it only after join.
    std::thread worker([&] { result = outcome(); });

    // curl has written the first bytes into the answer file and waits for the rest.
    QDeadlineTimer deadline(20000);
    // Polls for the answer file instead of sleeping for a fixed time, and gives up after 20
    // seconds.
    while (leftovers().isEmpty() && !deadline.hasExpired())
        QThread::msleep(5);
    // Must not be an ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the whole process.
    EXPECT_EQ(leftovers().size(), 1);

    runner.requestCancellation();
    worker.join();
    EXPECT_EQ(result, QStringLiteral("安装已取消"));
}

} // namespace
