#include "tests/publishing/PublishingSite.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

const QByteArray immutable = "Cache-Control: public, max-age=31536000, immutable";

// The status line and headers of nginx's answer to a GET of `path` (with a byte range when
// `range` is given), whatever its status.
QByteArray answerHeaders(const PublishingSite& site, const QString& path, const QString& range = {})
{
    QStringList arguments { QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--dump-header"),
        QStringLiteral("-"), QStringLiteral("--output"), QStringLiteral("/dev/null") };
    if (!range.isEmpty())
        arguments << QStringLiteral("--range") << range;
    QProcess curl;
    curl.start(QStringLiteral("/usr/bin/curl"), arguments << site.baseURL() + path);
    if (!curl.waitForFinished(60'000) || curl.exitCode() != 0)
        throw std::runtime_error("curl " + path.toStdString() + ": " + curl.readAllStandardError().toStdString());
    return curl.readAllStandardOutput();
}

// What nginx serves of a site with the shipped locations: the archives with a year-long cache
// header only when it serves them, never a file whose name starts with a dot (a publish's
// temporary file), never a folder, and never an error that a cache would keep for a year.
TEST(SiteServing, OnlyArchivesAreCachedForeverAndNoDotfileIsServed)
{
    PublishingSite site;
    const PublishResult published = site.publish(
        site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 100, { QStringLiteral("stable-x64") });
    ASSERT_EQ(published.status, 0) << published.errors.toStdString();
    const QString archive = QString::fromStdString(
        nlohmann::json::parse(published.output.toStdString())[0]["packageUrl"].get<std::string>())
                                .mid(site.baseURL().size());
    const QString folder = QFileInfo(archive).path();
    for (const QString& hidden : { folder + QStringLiteral("/.VelloaMIRVA.zip.Xy12Ab"),
             QStringLiteral("/archives/.keep"), QStringLiteral("/.htpasswd") }) {
        QFile file(site.sitePath() + hidden);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("secret") == 6);
    }

    const struct {
        const char* name;
        QString path;
        QString range;
        const char* status;
        bool cachedForever;
    } answers[] = {
        { "an archive", archive, {}, "HTTP/1.1 200 ", true },
        { "a part of an archive", archive, QStringLiteral("10-19"), "HTTP/1.1 206 ", true },
        { "an archive that is not there yet", QStringLiteral("/archives/200/0123456789abcdef/VelloaMIRVA.zip"), {},
            "HTTP/1.1 404 ", false },
        { "a publish's temporary file", folder + QStringLiteral("/.VelloaMIRVA.zip.Xy12Ab"), {}, "HTTP/1.1 404 ",
            false },
        { "a dotfile in archives/", QStringLiteral("/archives/.keep"), {}, "HTTP/1.1 404 ", false },
        { "a dotfile at the top", QStringLiteral("/.htpasswd"), {}, "HTTP/1.1 404 ", false },
        { "a folder of archives", folder, {}, "HTTP/1.1 404 ", false },
        { "a folder of archives with its slash", folder + QLatin1Char('/'), {}, "HTTP/1.1 404 ", false },
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        const QByteArray headers = answerHeaders(site, answer.path, answer.range);
        EXPECT_TRUE(headers.startsWith(answer.status)) << headers.toStdString();
        EXPECT_EQ(headers.contains(immutable), answer.cachedForever) << headers.toStdString();
        EXPECT_FALSE(headers.contains("Location:")) << headers.toStdString();
    }
}

} // namespace
