/*
 * Keeps a release site, its key and the nginx that serves it in one temporary folder, and runs
 * mirva-release and curl against them as child processes. A publish passes from publishArguments()
 * through run() to start(), which sets the child's environment; fetch() then reads the site back
 * over HTTPS. A folder that cannot be made, or a child that does not end in time, throws
 * std::runtime_error, whereas a refused publish is an ordinary result for the test to inspect.
 */
#include "tests/publishing/PublishingSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int processLimitMs = 120'000;

// The folder made for the site, created before nginx starts.
QString madeSite(const QTemporaryDir& work)
{
    if (!work.isValid())
        throw std::runtime_error("no temporary folder for the publishing site");
    // Every user may enter the work folder, read the key and the bundles, but write nothing.
    QFile::setPermissions(work.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    const QString site = work.filePath(QStringLiteral("site"));
    if (!QDir().mkpath(site))
        throw std::runtime_error("cannot make the site folder");
    return site;
}

// A folder that every user may write into, as /tmp.
QString madeTemporaryFolder(const QTemporaryDir& work)
{
    const QString folder = work.filePath(QStringLiteral("tmp"));
    // The umask limits the mode that mkpath() gives, so chmod() sets it afterwards; the sticky bit
    // keeps users from removing each other's files.
    if (!QDir().mkpath(folder) || chmod(QFile::encodeName(folder).constData(), 01777) != 0)
        throw std::runtime_error("cannot make the temporary folder of publishes");
    return folder;
}

} // namespace

// Members are initialised in the order the class declares them: `work` must come before the
// folders made in it, and `site` before the nginx that serves it. Destruction runs in reverse, so
// nginx goes before its folder.
PublishingSite::PublishingSite()
    : site(madeSite(work))
    , temporary(madeTemporaryFolder(work))
    , key(std::in_place, work.path())
    , nginx(site)
{
    QFile::setPermissions(key->privateKeyPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

QString PublishingSite::keyPath() const { return key->privateKeyPath(); }

QString PublishingSite::mirvaRelease()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/mirva-release");
}

QString PublishingSite::bundle(const BundleBuilder& builder)
{
    const QString parent = work.filePath(QStringLiteral("bundle-%1").arg(++bundles));
    if (!QDir().mkpath(parent))
        throw std::runtime_error("cannot make a bundle folder");
    return builder.build(parent);
}

QString PublishingSite::bundle(const QString& version) { return bundle(BundleBuilder().shortVersion(version)); }

QStringList PublishingSite::publishArguments(const QString& app, const QString& version, qint64 buildNumber,
    const QStringList& channels, const QString& keyPath) const
{
    // The parameter hides the method of the same name, hence `this->`.
    QStringList arguments { QStringLiteral("--key"), keyPath.isEmpty() ? this->keyPath() : keyPath,
        QStringLiteral("--version"), version, QStringLiteral("--build"), QString::number(buildNumber) };
    // The option is repeated for each channel; an empty list gives none, which the usage test
    // relies on.
    for (const QString& channel : channels)
        arguments << QStringLiteral("--channel") << channel;
    return arguments << QStringLiteral("--base-url") << baseURL() << app << site;
}

PublishResult PublishingSite::publish(const QString& app, const QString& version, qint64 buildNumber,
    const QStringList& channels, const QString& keyPath, bool asNobody) const
{
    return run(publishArguments(app, version, buildNumber, channels, keyPath), asNobody);
}

PublishResult PublishingSite::run(QStringList arguments, bool asNobody, const QStringList& environment) const
{
    QString program = mirvaRelease();
    // Only root can switch user; for anyone else `asNobody` changes nothing.
    if (asNobody && geteuid() == 0) {
        // The `--` ends setpriv's own options, so that `--key` and the rest reach mirva-release.
        arguments = QStringList { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
            QStringLiteral("--clear-groups"), QStringLiteral("--"), program }
            + arguments;
        program = QStringLiteral("/usr/bin/setpriv");
    }
    QProcess process;
    start(process, program, arguments, environment);
    if (!process.waitForFinished(processLimitMs))
        throw std::runtime_error("mirva-release did not end");
    // The exit code means nothing after a signal, so SIGTERM gives -1 while a usage error gives
    // 64.
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return { status, process.readAllStandardOutput(), process.readAllStandardError() };
}

void PublishingSite::start(QProcess& process, const QStringList& arguments, const QStringList& environment) const
{
    start(process, mirvaRelease(), arguments, environment);
}

void PublishingSite::start(
    QProcess& process, const QString& program, const QStringList& arguments, const QStringList& environment) const
{
    // The environment set below replaces the child's whole environment, so it starts from a copy
    // of the test's own.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("TMPDIR"), temporary);
    // Splits at the first `=` only: `ASAN_OPTIONS=verify_asan_link_order=0` sets ASAN_OPTIONS to
    // `verify_asan_link_order=0`. Coming after TMPDIR, an entry here may override it.
    for (const QString& variable : environment)
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(variables);
    process.start(program, arguments);
}

QStringList PublishingSite::leftInTemporaryFolder() const
{
    return QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray PublishingSite::fetch(const QString& pathOrURL, QByteArray* headers, const QString& range) const
{
    const QString url = pathOrURL.startsWith(QStringLiteral("https://")) ? pathOrURL : baseURL() + pathOrURL;
    // Each fetch overwrites this file, which lies outside the site and so stays out of its
    // snapshots.
    const QString headerFile = work.filePath(QStringLiteral("fetched-headers"));
    // With `--fail`, an HTTP status of 400 or above makes curl exit non-zero, so fetching an
    // unpublished path throws.
    QStringList arguments { QStringLiteral("--fail"), QStringLiteral("--silent"), QStringLiteral("--show-error"),
        QStringLiteral("--dump-header"), headerFile };
    if (!range.isEmpty())
        arguments << QStringLiteral("--range") << range;
    QProcess curl;
    curl.start(QStringLiteral("/usr/bin/curl"), arguments << url);
    if (!curl.waitForFinished(processLimitMs) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        throw std::runtime_error("curl " + url.toStdString() + ": " + curl.readAllStandardError().toStdString());
    if (headers) {
        QFile file(headerFile);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("curl wrote no headers");
        *headers = file.readAll();
    }
    return curl.readAllStandardOutput();
}
