/*
 * Sends requests to the service with the system's curl and compares what curl saved, or its
 * failure text, with what the handler should have produced. fetch() writes the body and the
 * headers to two files in a temporary folder, and contents() reads them back. Each test gets a new
 * fixture, so its service starts with no routes and no recorded requests.
 */
#include "tests/support/TestReleaseService.h"
#include "base/InstallerError.h"
#include "base/Runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture is what other tests build on: these check it against the real curl.
class TestReleaseServiceTest : public testing::Test {
protected:
    // Runs curl for `path` on the service with `options`; returns curl's failure text, or an
    // empty text when it succeeds.
    QString fetch(const std::string& path, const QStringList& options = {})
    {
        const QString url = service.baseURL() + QString::fromStdString(path);
        try {
            // "--fail" turns a status of 400 or above into a failing exit, which the runner
            // reports as an InstallerError. `options` come after the fixed arguments and before
            // the URL.
            runner.run(QStringLiteral("/usr/bin/curl"),
                QStringList { QStringLiteral("--fail"), QStringLiteral("--silent"), QStringLiteral("--output"),
                    bodyPath, QStringLiteral("--dump-header"), headersPath }
                    + options + QStringList { url });
            return {};
        } catch (const InstallerError& error) {
            return error.message;
        }
    }

    static QByteArray contents(const QString& path)
    {
        // The marker makes a comparison fail visibly when curl wrote no file, where an empty
        // result could pass for an empty body.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    TestReleaseService service;
    Runner runner;
    // Declared before the two paths, which are initialised from it.
    QTemporaryDir folder;
    const QString bodyPath = folder.filePath(QStringLiteral("body"));
    const QString headersPath = folder.filePath(QStringLiteral("headers"));
};

TEST_F(TestReleaseServiceTest, ServesABodyOverTrustedHttpsAndRecordsTheRequest)
{
    service.respond("/answer", TestReleaseService::body(R"({"code":0})"));
    ASSERT_EQ(fetch("/answer?a=1&b=x%20y", { QStringLiteral("--header"), QStringLiteral("X-Probe: yes") }), QString());
    EXPECT_EQ(contents(bodyPath), QByteArray(R"({"code":0})"));
    // {"code":0} is 10 bytes long.
    EXPECT_TRUE(contents(headersPath).contains("Content-Length: 10"));

    const std::vector<RecordedRequest> requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/answer");
    EXPECT_EQ(requests[0].query, "a=1&b=x%20y");
    // Header names compare without regard to case, so both spellings find the same entry.
    ASSERT_EQ(requests[0].headers.count("x-probe"), 1u);
    EXPECT_EQ(requests[0].headers.find("X-Probe")->second, "yes");
}

TEST_F(TestReleaseServiceTest, OnlyTheTestAuthorityVouchesForTheServer)
{
    service.respond("/answer", TestReleaseService::body("{}"));
    // With the system's authorities instead of the test run's, curl refuses the peer (60).
    EXPECT_EQ(fetch("/answer", { QStringLiteral("--cacert"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt") }),
        QStringLiteral("操作失败或被取消（curl，退出码 60）"));
}

TEST_F(TestReleaseServiceTest, UnknownPathAndErrorStatusFailCurl)
{
    service.respond("/broken", TestReleaseService::body("nope", 500));
    // 22 is curl's exit status for an HTTP error under "--fail": here a 404 from a path with no
    // route, then the 500 from the handler.
    EXPECT_EQ(fetch("/missing"), QStringLiteral("操作失败或被取消（curl，退出码 22）"));
    EXPECT_EQ(fetch("/broken"), QStringLiteral("操作失败或被取消（curl，退出码 22）"));
    // Both requests count, including the one that no handler answered.
    EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(TestReleaseServiceTest, SendsAChunkedBodyWithoutALength)
{
    // At 1000 bytes a chunk this takes 300 calls of the content provider, so a wrong offset would
    // show up in the body.
    const std::string large(300000, 'x');
    service.respond("/large", TestReleaseService::chunked(large, 1000));
    ASSERT_EQ(fetch("/large"), QString());
    EXPECT_EQ(contents(bodyPath), QByteArray::fromStdString(large));
    const QByteArray headers = contents(headersPath).toLower();
    EXPECT_TRUE(headers.contains("transfer-encoding: chunked"));
    EXPECT_FALSE(headers.contains("content-length"));
}

TEST_F(TestReleaseServiceTest, RedirectsAndRoutesCanChangeWhileRunning)
{
    service.respond("/old", TestReleaseService::redirect(service.baseURL().toStdString() + "/new"));
    service.respond("/new", TestReleaseService::body("first"));
    // Without "--location" curl would stop at the redirect and not ask for "/new".
    ASSERT_EQ(fetch("/old", { QStringLiteral("--location") }), QString());
    EXPECT_EQ(contents(bodyPath), QByteArray("first"));

    service.respond("/new", TestReleaseService::body("second"));
    ASSERT_EQ(fetch("/new"), QString());
    EXPECT_EQ(contents(bodyPath), QByteArray("second"));

    const std::vector<RecordedRequest> requests = service.requests();
    // The followed redirect accounts for two requests and the direct fetch for the third.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/old");
    EXPECT_EQ(requests[1].path, "/new");
}

} // namespace
